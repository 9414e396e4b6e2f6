#pragma once

#include <string_view>

#include "language.h"

// The words of a song's update in its status, one set per language. "{name}"
// stands for a value filled in where the text is used.
namespace tembrix {

struct SongUpdateTexts {
    // "{replaced}", "{added}", "{kept}", "{orphaned}": counts; "{numbers}"
    // the added blocks' numbers in addedNumbers, or nothing.
    std::string_view summary;
    std::string_view addedNumbers;   // " ({numbers})"
    std::string_view unchangedNote;  // "{count}" of the replaced came out the same
    std::string_view nothingChanged;
    std::string_view keptEdited;   // "{number}"
    std::string_view keptDiffers;  // "{number}", "{source}"
    std::string_view keptMarked;   // "{number}"
    std::string_view orphaned;     // "{number}", "{source}"
    std::string_view moved;        // "{source}", "{wanted}", "{number}"
    std::string_view unplayable;   // "{number}", "{source}"
    std::string_view planRemoved;
    std::string_view notDecodable;  // "{name}"
    std::string_view tooLong;       // "{name}"
    // The dialogs' context-menu item (and its file dialog's title), and a
    // song that could not be written.
    std::string_view menuItem;
    std::string_view notWritten;
};

inline constexpr SongUpdateTexts kJapaneseSongUpdateTexts{
    .summary = "置き換え {replaced}、追加 {added}{numbers}、残した {kept}、孤立 {orphaned}",
    .addedNumbers = " ({numbers})",
    .unchangedNote = "(置き換えのうち {count} 個は前と同じ内容です)",
    .nothingChanged = "曲は変わりませんでした",
    .keptEdited = "残しました: {number} は手で編集されています (--force で置き換えます)",
    .keptDiffers =
        "残しました: {number} の値がこの変換の {source} と違い、検査記号もありません "
        "(--force で置き換えます)",
    .keptMarked = "残しました: {number} には edited の印があります (--force で置き換えます)",
    .orphaned = "{number}: 波形 {source} はもう曲にありません",
    .moved = "{source}: {wanted} は使われているので {number} にしました",
    .unplayable = "{number} ({source}): MGSDRV がユーザー音色として鳴らせるのは @15〜@31 だけです",
    .planRemoved = "曲の割り当てを外しました (--builtin なし)",
    .notDecodable = "{name}: UTF-8 でも CP932 (Shift-JIS) でも読めないので、更新しませんでした",
    .tooLong = "{name}: 1 MiB より長いので、更新しませんでした",
    .menuItem = "曲ファイルを更新…",
    .notWritten = "曲ファイルを更新できませんでした (ファイルは元のままです)",
};

inline constexpr SongUpdateTexts kEnglishSongUpdateTexts{
    .summary = "replaced {replaced}, added {added}{numbers}, kept {kept}, orphaned {orphaned}",
    .addedNumbers = " ({numbers})",
    .unchangedNote = "({count} of the replaced came out as they were)",
    .nothingChanged = "The song is unchanged",
    .keptEdited = "kept: {number} was edited by hand; --force replaces it",
    .keptDiffers =
        "kept: {number} has other numbers than this run gives {source}, and no check; "
        "--force replaces it",
    .keptMarked = "kept: {number} is marked edited; --force replaces it",
    .orphaned = "{number}: its wave {source} is no longer in the song",
    .moved = "{source}: {wanted} was taken, so it is {number}",
    .unplayable = "{number} ({source}): MGSDRV plays a user voice only as @15 to @31",
    .planRemoved = "The song plan was taken out (no --builtin)",
    .notDecodable = "{name}: neither UTF-8 nor CP932 (Shift-JIS); not updated",
    .tooLong = "{name}: longer than 1 MiB; not updated",
    .menuItem = "Update a song file…",
    .notWritten = "The song file was not updated (it is as it was)",
};

constexpr const SongUpdateTexts& SongUpdateTextsFor(Language language) {
    return language == Language::kEnglish ? kEnglishSongUpdateTexts : kJapaneseSongUpdateTexts;
}

}  // namespace tembrix
