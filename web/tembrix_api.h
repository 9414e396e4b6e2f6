#pragma once

// The one door between the conversion core and JavaScript: plain C functions
// over an opaque session, so that the WebAssembly module exports nothing of
// C++. tembrix.js wraps them; nothing else calls them.
//
// Texts go in and come out as UTF-8 bytes with a NUL at the end. A text
// returned stays valid until the session's next call.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TembrixSession TembrixSession;

// Loads fm_table1.dat (table_file) and the precise mode's fm_wide1.dat
// (wide_file) from the module's file system. Never null; a session whose
// table did not load converts nothing (tembrix_load_message says why).
TembrixSession* tembrix_open(const char* table_file, const char* wide_file);
void tembrix_close(TembrixSession* session);

// "" when the table loaded; otherwise the warning the desktop programs show.
const char* tembrix_load_message(const TembrixSession* session);

// The modes beyond the default conversion, by the command-line option that
// turns each on ("--whole-text", ...); bit i of a mode mask is mode i.
int tembrix_mode_count(void);
const char* tembrix_mode_option(int mode);
// The mode's words in the dialog's context menu, in English when english is
// not 0, else in Japanese.
const char* tembrix_mode_label(int mode, int english);

// The chips whose built-ins the built-in mode lists, chip 0 the default
// (the YM2413), each by the name --chip takes ("vrc7") and its item in the
// dialogs' chip submenu, in English when english is not 0, else in Japanese.
int tembrix_chip_count(void);
const char* tembrix_chip_option(int chip);
const char* tembrix_chip_label(int chip, int english);
// The chip of the session's next conversions (0 until set); a number outside
// 0 … tembrix_chip_count() − 1 leaves it as it is.
void tembrix_set_chip(TembrixSession* session, int chip);

// One conversion of `length` bytes of text, as tembrix-convert makes it from
// the same input and options; its message, comments and report in English
// when english is not 0, else in Japanese. Returns 1 when it converted, else 0.
int tembrix_convert(TembrixSession* session, const uint8_t* text, size_t length,
                    const char* offset_text, int half, uint32_t mode_mask, int english);

// The last conversion's FM voice text ("" when it failed), its status message
// and the number of voices it converted.
const char* tembrix_output(const TembrixSession* session);
const char* tembrix_message(const TembrixSession* session);
int tembrix_converted_count(const TembrixSession* session);
// After a default-mode conversion that found no voice: what tembrix-convert
// adds on standard error when the text holds voices further on (the
// whole-text mode finds them); "" otherwise.
const char* tembrix_hint(const TembrixSession* session);

// The eight patch registers (00–07) of the FM voice definition in `length`
// bytes of text, read as tembrix-render reads its input, into bytes_out.
// Returns 1 when the text holds definitions, all of them well formed (the
// first is taken); else 0, with the reason ("line 3: @v1: ...") in
// problem_out, cut to problem_size bytes with its NUL. Needs no session.
int tembrix_voice_bytes(const uint8_t* text, size_t length, uint8_t* bytes_out, char* problem_out,
                        size_t problem_size);

// The report page of the last conversion, as tembrix-convert --report writes it.
const char* tembrix_report_html(TembrixSession* session);

// The voice studio: voices as 24 whole numbers in the voice text's column
// order (TL, FB, then AR DR SL RR KL MT AM VB EG KR DT of the modulator and
// of the carrier), measured, written and played as the desktop programs do.

// The F-number and block that tembrix-render --note keys a note with (note
// numbers in semitones, A4 = 69): fnumber | block << 9.
int tembrix_note_pitch(int note);

// The last conversion's voices as JSON: for each, its output number, source
// name, wave (32 samples), half-frequency flag, fields, the converter's own
// figures against the wave ({ logSpectralDb, cosine }) and the built-ins its
// listing names (or the three closest when the run listed none).
const char* tembrix_studio_voices(TembrixSession* session);
// The FM voice definitions in a text as JSON: [{ number, fields }, ...].
const char* tembrix_read_fm_voices(TembrixSession* session, const uint8_t* text, size_t length);
// The 15 built-in instruments of the chip tembrix_set_chip chose as JSON:
// [{ number, name, chip, fields }, ...].
const char* tembrix_builtin_voices(TembrixSession* session);

// Plays the voice as the built-ins are measured (on a fresh chip, the key
// held kBuiltinHeldSamples at fnumber/block, then released for
// released_samples) and measures the held part's power-averaged harmonics.
// figures receives 2 + 32 + 32 + 1 values: the log-spectral distance and the
// cosine measure against the wave (0 when wave is null), the voice's
// harmonics 1..32 and the wave's in dB as the distance compares them, and the
// period the harmonics were measured on, in samples. The rendered DAC levels
// stay in the session (tembrix_measured_levels) until its next call.
// Returns the number of levels rendered.
int tembrix_measure_voice(TembrixSession* session, const int32_t* fields, const int8_t* wave,
                          int fnumber, int block, int released_samples, double* figures);
const int16_t* tembrix_measured_levels(const TembrixSession* session);

// The voice's eight patch registers 00-07, as the chip is given them.
void tembrix_patch_bytes(const int32_t* fields, uint8_t* bytes);

// The voice's definition in the converter's layout (CR LF lines) with comment
// after the name line's ";".
const char* tembrix_voice_text(TembrixSession* session, const int32_t* fields, int output_number,
                               const char* comment);
// The voice as a Furnace instrument file, as tembrix-convert --fui writes it
// for the output number and source; its size in *size.
const uint8_t* tembrix_furnace_instrument(TembrixSession* session, const int32_t* fields,
                                          int output_number, const char* source, int* size);
// A song file's update, as tembrix-convert --update makes it from the same
// bytes and options (offset_text "auto" or a number; name names the file in
// the status). Returns 1 when the song could be updated, changed or not, else
// 0 (tembrix_message says why).
int tembrix_update_song(TembrixSession* session, const uint8_t* song, size_t length,
                        const char* name, const char* offset_text, int half, uint32_t mode_mask,
                        int english);
// The updated song's bytes, in the song's encoding (the song as it was after
// a refusal), and its length.
const uint8_t* tembrix_updated_song(const TembrixSession* session);
size_t tembrix_updated_song_length(const TembrixSession* session);
// The 1-based lines of the updated song that the update wrote, separated by
// commas ("" for none).
const char* tembrix_updated_lines(const TembrixSession* session);

#ifdef __cplusplus
}
#endif
