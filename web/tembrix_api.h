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

// The report page of the last conversion, as tembrix-convert --report writes it.
const char* tembrix_report_html(TembrixSession* session);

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
