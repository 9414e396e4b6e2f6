// Inputs for comparing the web interface with tembrix-convert: voice texts
// good and malformed, whole music sources, offsets of every kind, empty input,
// under every combination of the half-frequency box and the modes. The same
// cases on every run (a fixed seed).

function random(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const hex = (b) => b.toString(16).toUpperCase().padStart(2, "0");

function makers(next) {
  const pick = (list) => list[Math.floor(next() * list.length)];
  const int = (n) => Math.floor(next() * n);
  const samples = (count) => {
    // Smooth waves, square waves and noise: the matcher meets all of them.
    const kind = int(3), phase = next() * 6.28, harmonic = 1 + int(4);
    return Array.from({ length: count }, (_, i) => {
      if (kind === 0) return Math.round(127 * Math.sin(phase + (2 * Math.PI * harmonic * i) / 32)) & 255;
      if (kind === 1) return (i * harmonic) % 32 < 16 ? 0x70 : 0x90;
      return int(256);
    });
  };
  const voice = (number, count = 32, sep = " ") =>
    `@s${number} = {${sep}${samples(count).map(hex).join(sep)}${sep}}`;
  const eol = () => pick(["\n", "\r\n", "\r"]);
  return {
    good: () => Array.from({ length: 1 + int(6) }, () => voice(int(60), 32, pick([" ", "  ", "\t", ","]))).join(eol()) + eol(),
    packed: () => `@s${int(40)}={${samples(32).map(hex).join("")}}`,
    short: () => voice(int(40), 20 + int(12)),
    long: () => voice(int(40), 33 + int(3)),
    badHex: () => voice(int(40)).replace(/ [0-9A-F]{2} /, " G7 "),
    noBrace: () => voice(int(40)).replace(" }", ""),
    outOfRange: () => voice(85 + int(40)),
    noNumber: () => `@s = { ${samples(32).map(hex).join(" ")} }`,
    music: () => [
      "; a tune", "#tempo 120", voice(int(30)), "A t120 l8 o4 cdefgab", "; @s99 = { broken",
      voice(int(30)).replace(/ [0-9A-F]{2} /, " 0 "), `@v3 = { 1 2 3 }`, voice(int(30)) + " ; after",
      "B @1 v12 c4",
    ].join(eol()),
    lowercase: () => voice(int(40)).toLowerCase(),
    junk: () => Array.from({ length: int(120) }, () => pick("@s{}= 0123456789ABCDEFxyz;\n\t,")).join(""),
    empty: () => "",
    blank: () => pick([" ", "\n\n", "\t \r\n"]),
    nulInside: () => voice(int(40)) + "\0" + voice(int(40)),
    japanese: () => `; 音色 ${voice(int(40))}\n@s２ = { 00 }\n` + voice(int(40)),
  };
}

const OFFSETS = ["15", "0", "-3", "20", "99", "abc", "", " 7", "+2", "１５", "−５", "12abc",
                 "99999999999", "-2147483648", "４０", "\t5"];

export function generatedCases() {
  const next = random(20);
  const make = makers(next);
  const kinds = Object.keys(make);
  const cases = [];
  for (let combo = 0; combo < 8; combo++) {
    for (let i = 0; i < 40; i++) {
      const options = {};
      if (combo & 1) options.half = true;
      if (combo & 2) options.wholeText = true;
      if (combo & 4) options.precise = true;
      if (i % 5 !== 0) options.offset = OFFSETS[Math.floor(next() * OFFSETS.length)];
      const kind = kinds[(i + combo) % kinds.length];
      cases.push({ text: make[kind](), options });
    }
  }
  // Bytes that are no UTF-8 (a Shift_JIS comment), given as bytes.
  const sjis = [0x3b, 0x82, 0xa0, 0x0a, ...new TextEncoder().encode(make.good())];
  cases.push({ bytes: sjis, options: { wholeText: true } }, { bytes: sjis, options: {} });
  return cases;
}
