// The studio's sounds: the chip model for the FM voices and the built-ins
// (chip_audio.js, run in an AudioWorklet), and the source wave as a
// wavetable oscillator. The one place that knows the chip engine's
// interface: the studio asks for notes by its own words.
//
//   const audio = createStudioAudio();
//   const id = audio.fmOn({ patch, fnumber, block, volume });   // patch: Uint8Array(8)
//   const id = audio.builtinOn({ number, chip, fnumber, block, volume });  // number 1–15
//   const id = audio.waveOn({ wave, frequency, volume });        // wave: 32 samples
//   audio.off(id); audio.setPatch(patch); audio.close();
//   await audio.chipReady();  // true once the chip's sound runs

// Where the browser gives no chip sound (no AudioWorklet, or the engine's
// files did not load) the studio still runs: the notes are shown and the
// wave sounds; the chip's notes are silent.
async function loadChip(context, destination) {
  if (!context.audioWorklet) return null;
  try {
    const chip = await import("./chip_audio.js");
    const bytes = await chip.loadChipWasm();
    return await chip.createChipAudio(context, bytes, { destination });
  } catch (e) {
    console.warn(`The chip's sound is not available: ${e.message}`);
    return null;
  }
}

// A channel volume (0 loudest … 15, 3 dB steps) as a gain.
const volumeGain = (volume) => 10 ** ((-3 * volume) / 20);

export function createStudioAudio() {
  let context = null;
  let chip = null;  // a promise of the chip engine or null
  let output = null;  // where every sound goes: a level for chords, then a limiter
  let nextId = 1;
  // Our ids to the sound behind them: { pending }, { engine, chipId } or
  // { oscillator, gain }.
  const sounding = new Map();

  // Made at the first note: browsers start audio only after a gesture.
  function ready() {
    if (!context) {
      context = new AudioContext({ latencyHint: "interactive" });
      // Each note is a full-scale chip channel: nine at once would sum to
      // nine times full scale, so the sum is lowered and then limited.
      output = context.createGain();
      output.gain.value = 1 / 3;
      const limiter = context.createDynamicsCompressor();
      limiter.threshold.value = -3;
      limiter.ratio.value = 20;
      output.connect(limiter).connect(context.destination);
      chip = loadChip(context, output);
    }
    if (context.state === "suspended") context.resume().catch(() => {});
    return chip;
  }

  // The id is ours at once; the chip's note follows once the engine runs
  // (at the first note it is still loading), unless let go before.
  function chipNote(params) {
    const id = nextId++;
    sounding.set(id, { pending: true });
    ready().then((engine) => {
      if (!sounding.has(id)) return;
      if (!engine) sounding.delete(id);
      else sounding.set(id, { engine, chipId: engine.noteOn(params) });
    });
    return id;
  }

  return {
    fmOn({ patch, fnumber, block, volume = 0 }) {
      return chipNote({ voice: patch, fnum: fnumber, block, volume, sustain: false });
    },
    // The engine names built-ins by the music language's number (@0 …).
    builtinOn({ number, chip, fnumber, block, volume = 0 }) {
      return chipNote({ builtin: number - 1, chip, fnum: fnumber, block, volume, sustain: false });
    },
    // The wave as one period of a periodic wave, its harmonics from the
    // wave's own discrete Fourier transform.
    waveOn({ wave, frequency, volume = 0 }) {
      ready();
      const id = nextId++;
      const real = new Float32Array(17);
      const imag = new Float32Array(17);
      for (let k = 1; k <= 16; k++) {
        // The highest harmonic (16, half the samples' rate) counts once.
        const scale = k === 16 ? 32 : 16;
        for (let n = 0; n < 32; n++) {
          const angle = (2 * Math.PI * k * n) / 32;
          real[k] += (wave[n] * Math.cos(angle)) / scale;
          imag[k] += (wave[n] * Math.sin(angle)) / scale;
        }
      }
      // Its peak as high as a full-level chip note's (DAC 255 of 256).
      const peak = Math.max(1, ...Array.from(wave, Math.abs));
      const level = 255 / 256 / peak;
      const oscillator = context.createOscillator();
      oscillator.setPeriodicWave(context.createPeriodicWave(real, imag, { disableNormalization: true }));
      oscillator.frequency.value = frequency;
      const gain = context.createGain();
      gain.gain.value = level * volumeGain(volume);
      oscillator.connect(gain).connect(output);
      oscillator.start();
      sounding.set(id, { oscillator, gain });
      return id;
    },
    off(id) {
      const entry = sounding.get(id);
      sounding.delete(id);
      if (!entry) return;
      if (entry.oscillator) {
        // A short fade: a cut would click.
        const now = context.currentTime;
        entry.gain.gain.setTargetAtTime(0, now, 0.01);
        entry.oscillator.stop(now + 0.08);
      } else if (entry.engine) {
        entry.engine.noteOff(entry.chipId);
      }
    },
    // Whether the chip's own sound runs (once a note has been asked for).
    async chipReady() {
      return !!(chip && (await chip));
    },
    // Held chip notes of the custom voice, and the next ones, take the patch.
    setPatch(patch) {
      if (chip) chip.then((engine) => engine && engine.setVoice(patch));
    },
    close() {
      for (const id of [...sounding.keys()]) this.off(id);
      if (chip) chip.then((engine) => engine && engine.close());
      if (context) context.close().catch(() => {});
      context = null;
      chip = null;
    },
  };
}
