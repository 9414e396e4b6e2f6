// The Windows dialog and its clipboard exchange, checked inside the program
// (run under Wine by wine_tests.sh): the template's layout through the dialog
// font, the clipboard's success and failure paths, and whole runs of the real
// dialog driven from a second thread. Prints each failure and a summary line;
// exits non-zero when anything failed.
//
// Usage: tembrix_win32_checks.exe TABLE_FILE
#include <windows.h>
// After windows.h, which it builds on.
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "allocation_registry.h"
#include "clipboard_exchange.h"
#include "conversion_run.h"
#include "converter_session.h"
#include "fm_table.h"
#include "report_html.h"
#include "resource.h"
#include "voice_converter_dlg.h"
#include "wave_files.h"
#include "wide_text.h"

namespace {

using namespace tembrix;
using namespace tembrix::win32;

// Plain ints are shared between the main thread and the driver threads. A driver counts its checks
// while the main thread sits inside DoModal, and the main thread counts again once that dialog has
// ended, so two threads do not count at the same moment. A new check beside a running dialog must
// keep to this.
int passed = 0;
int failed = 0;

// The text in what is built by the caller before the result is known, so an expression inside it
// runs for passing checks too and must not depend on the check having failed.
void Expect(bool ok, const std::string& what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAIL: %s\n", what.c_str());
    }
}

// The two string overloads are plain functions, so overload resolution prefers them to the
// template below, which would hand a string to std::to_string and not compile.
std::string Show(const std::wstring& text) {
    return Narrow(text);
}
std::string Show(const std::string& text) {
    return text;
}
template <typename T>
std::string Show(const T& value) {
    return std::to_string(value);
}

// Both values share one T, so a call that mixes types, such as a std::wstring with a literal, has
// to name it: ExpectEq<std::wstring>(...). Without that, deduction finds two different types and
// fails.
template <typename T>
void ExpectEq(const T& got, const T& want, const std::string& what) {
    Expect(got == want, what + ": got " + Show(got) + ", want " + Show(want));
}

// Two voices of 32 hex bytes each, named 1 and 2. The text is pure ASCII, so its length is the
// same in UTF-8 bytes and in UTF-16 units; the "voices" read case depends on that when it expects
// kVoices.size().
const std::string kVoices =
    "@s1 = { 00 10 20 30 40 50 60 70 7F 70 60 50 40 30 20 10 00 F0 E0 D0 C0 B0 A0 90 80 90 A0 B0 "
    "C0 D0 E0 F0 }\r\n"
    "@s2 = { 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 7F 80 80 80 80 80 80 80 80 80 80 80 80 "
    "80 80 80 80 }\r\n";

// --- the clipboard, from outside the code under test ---

bool PutText(const std::wstring& text, bool withNul = true) {
    // Fails when another window has the clipboard open, so callers that use a ClipboardHolder put
    // their text before creating it.
    if (::OpenClipboard(nullptr) == 0) {
        return false;
    }
    ::EmptyClipboard();
    // Counted in UTF-16 units: L"kept" gives 4 + 1 = 5 units, a block of 10 bytes. Without the NUL
    // the block stops right after the last character, which is the case the unterminated read
    // needs.
    const std::size_t units = text.size() + (withNul ? 1 : 0);
    const HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, units * sizeof(wchar_t));
    std::memcpy(::GlobalLock(block), text.c_str(), units * sizeof(wchar_t));
    ::GlobalUnlock(block);
    // Once the call succeeds the system owns the block, so it is neither freed nor touched here
    // afterwards.
    const bool ok = ::SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    ::CloseClipboard();
    return ok;
}

// Leaves the clipboard with no text at all: only a bitmap-less private format.
bool PutNoText() {
    if (::OpenClipboard(nullptr) == 0) {
        return false;
    }
    ::EmptyClipboard();
    // The block's four bytes are left unset because nothing reads them; what matters is that a
    // format is present that is not text.
    const HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, 4);
    const bool ok = ::SetClipboardData(::RegisterClipboardFormatW(L"TembrixCheck"), block);
    ::CloseClipboard();
    return ok;
}

// The clipboard's text, or "<none>".
std::wstring ClipboardText() {
    // The two markers differ so that a failed check tells an absent text from a clipboard that
    // another window still held.
    std::wstring text = L"<none>";
    if (::OpenClipboard(nullptr) == 0) {
        return L"<not open>";
    }
    if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT); data != nullptr) {
        // The handle belongs to the clipboard, so the text is copied while the clipboard is still
        // open. The assignment reads up to a NUL, so this must not be used on a block that was put
        // without one.
        text = static_cast<const wchar_t*>(::GlobalLock(data));
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return text;
}

// Asks for CF_TEXT although the tests put CF_UNICODETEXT: Windows converts between the two formats
// on request, through the ANSI code page. The comparison is made with ASCII text, which that
// conversion keeps as it is.
std::string ClipboardAnsiText() {
    std::string text = "<none>";
    if (::OpenClipboard(nullptr) == 0) {
        return "<not open>";
    }
    if (const HANDLE data = ::GetClipboardData(CF_TEXT); data != nullptr) {
        text = static_cast<const char*>(::GlobalLock(data));
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return text;
}

// Holds the clipboard open from a window of another thread while alive.
class ClipboardHolder {
  public:
    // Returns after the thread has tried to open the clipboard, so open() is settled as soon as
    // the object exists. The thread is started in the body because the flags are declared after
    // thread_; by then their initial values are in place.
    ClipboardHolder() {
        thread_ = std::thread([this] {
            // A message-only window, created on this thread so that the clipboard is opened by a
            // window unrelated to the code under test. The same thread must close the clipboard
            // and destroy the window, which is why both wait here for release_.
            const HWND window = ::CreateWindowW(L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                                nullptr, nullptr, nullptr);
            // Stored before ready_ is set, so the constructor cannot return while open_ still has
            // its initial value.
            open_ = ::OpenClipboard(window) != 0;
            ready_ = true;
            while (!release_) {
                ::Sleep(5);
            }
            ::CloseClipboard();
            ::DestroyWindow(window);
        });
        while (!ready_) {
            ::Sleep(5);
        }
    }
    // Joining means the clipboard has been closed again when the destructor returns; the statement
    // after the holder's scope can open it at once.
    ~ClipboardHolder() {
        release_ = true;
        thread_.join();
    }
    bool open() const { return open_; }

  private:
    std::thread thread_;
    std::atomic<bool> ready_{false}, release_{false}, open_{false};
};

// --- the template ---

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    // TRUE for WM_INITDIALOG lets the system place the focus, and FALSE leaves every other message
    // to the default handling. None of the program's own dialog code runs, so what CheckTemplate
    // sees comes from the resource.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// MapDialogRect scales the four edges, not a width and a height, so the size is turned into edges
// first: 20, 30, 80, 40 becomes the rectangle 20, 30, 100, 70. Rounding then falls on the edges as
// it does when the dialog manager places controls.
RECT DialogUnitsToPixels(HWND dialog, int x, int y, int w, int h) {
    RECT r{x, y, x + w, y + h};
    ::MapDialogRect(dialog, &r);
    return r;
}

// The title the session gives for these modes, as the dialog shows it.
std::wstring WindowTitle(const ConversionModes& modes, Language language = Language::kJapanese) {
    // The registry is declared first so that it outlives the temporary session that refers to it.
    // The title is widened into a new string before either goes away.
    AllocationRegistry registry;
    return Widen(ConverterSession(registry, std::string("unused.dat"), language, modes).Title());
}

std::wstring WindowText(HWND window) {
    // Zeroed beforehand, so a window without text yields an empty string. Longer texts are cut at
    // 255 characters.
    wchar_t text[256] = {};
    ::GetWindowTextW(window, text, 256);
    return text;
}

// Creates the dialog straight from its resource, without a ConverterSession or the real dialog
// class, then compares the size, the style words, each control and the keyboard order with the
// values written here. A change to the template has to be made here and in kControlWords as well.
void CheckTemplate() {
    const HWND dialog =
        ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_TEMBRIX_DIALOG),
                             nullptr, PlainDialogProc, 0);
    Expect(dialog != nullptr, "template 102 makes a dialog");
    if (dialog == nullptr) {
        return;
    }
    RECT client{};
    ::GetClientRect(dialog, &client);
    // The expected size goes through the same dialog, and so through the font it was really given.
    // The check therefore holds for whatever pixel size the font maps to, as long as the template
    // still says 185 by 130 units.
    const RECT want = DialogUnitsToPixels(dialog, 0, 0, 185, 130);
    Expect(client.right == want.right && client.bottom == want.bottom,
           "client size " + std::to_string(client.right) + "x" + std::to_string(client.bottom) +
               " is 185x130 units = " + std::to_string(want.right) + "x" +
               std::to_string(want.bottom));
    // The template's own style word; the window adds clipping and 3D looks.
    const HRSRC resource = ::FindResourceW(nullptr, MAKEINTRESOURCEW(IDD_TEMBRIX_DIALOG),
                                           MAKEINTRESOURCEW(5));  // RT_DIALOG
    // Resource memory belongs to the module and needs no release. The null module stands for this
    // executable, so the template has to be linked into the check program itself.
    const auto* words = static_cast<const WORD*>(::LockResource(::LoadResource(nullptr, resource)));
    // An extended template begins with version 1 and the signature 0xFFFF; a classic one begins
    // with its style, and the offset used below would then be wrong.
    Expect(words != nullptr && words[0] == 1 && words[1] == 0xFFFF, "an extended template");
    if (words != nullptr) {
        // After the version, the signature, the help id and the extended style.
        DWORD style = 0;
        // The offset in 16-bit words is 1 for the version, 1 for the signature, 2 for the help id
        // and 2 for the extended style, 6 in all. The copy avoids reading a DWORD through a WORD
        // pointer.
        std::memcpy(&style, words + 6, sizeof(style));
        ExpectEq<DWORD>(style, 0x90C800C0, "template style");
    }
    const LONG style = ::GetWindowLongW(dialog, GWL_STYLE);
    ExpectEq<LONG>(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0,
                   "fixed size, no minimise or maximise box");
    ExpectEq<LONG>(::GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW, WS_EX_APPWINDOW,
                   "own taskbar button");
    ExpectEq<std::wstring>(WindowText(dialog), L"Tembrix", "caption");

    // One expected control, with its place and size in dialog units. An id of -1 marks a label
    // that no code looks up.
    struct Control {
        int id, x, y, w, h;
        LONG style;
        const wchar_t* text;
    };
    const Control controls[] = {
        {IDC_CONVERT, 20, 30, 80, 40, 0x50010000, L"変換"},
        {IDC_EXIT, 115, 80, 50, 30, 0x50010000, L"終了"},
        {IDC_OFFSET, 120, 40, 40, 20, 0x50810080, L""},
        {-1, 20, 20, 90, 8, 0x50020000, L"SCC音色をコピーして下さい"},
        {-1, 120, 30, 40, 8, 0x50020000, L"オフセット"},
        {IDC_HALF_FREQUENCY, 20, 100, 74, 10, 0x50010003, L"周波数 1/2 を含める"},
    };
    // The dialog manager creates children in template order, and the walk over siblings follows
    // that order, so the rows of the table have to be listed as the template lists them.
    HWND child = ::GetWindow(dialog, GW_CHILD);
    for (const Control& c : controls) {
        const std::string name = "control " + Narrow(c.text) + " (" + std::to_string(c.id) + ")";
        Expect(child != nullptr, name + " exists in template order");
        if (child == nullptr) {
            break;
        }
        // A label's id of -1 may come back as 65535; the cast to short turns that into -1 as well.
        // Ids used here must therefore stay below 32768.
        ExpectEq<int>(static_cast<short>(::GetDlgCtrlID(child)), c.id, name + " id");
        // The window rectangle is in screen coordinates. It is mapped as two points into the
        // dialog's client area, where MapDialogRect gives its results too.
        RECT r{};
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        const RECT want = DialogUnitsToPixels(dialog, c.x, c.y, c.w, c.h);
        Expect(::EqualRect(&r, &want) != 0, name + " placed by dialog units");
        // The dialog manager adds WS_EX_NOPARENTNOTIFY and the like, not styles.
        // Dialogs draw an edit box's border as a sunken client edge.
        LONG style = ::GetWindowLongW(child, GWL_STYLE);
        // Puts the border bit back for comparison: an edit box showing 0x50010080 with a client
        // edge becomes 0x50810080, the value in the table. Without this the offset box would fail
        // although its template is right.
        if ((::GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0) {
            style |= WS_BORDER;
        }
        ExpectEq<LONG>(style, c.style, name + " style");
        ExpectEq<std::wstring>(WindowText(child), c.text, name + " text");
        child = ::GetWindow(child, GW_HWNDNEXT);
    }
    // Tab order: the tab stops in template order, round.
    const int tabOrder[] = {IDC_CONVERT, IDC_EXIT, IDC_OFFSET, IDC_HALF_FREQUENCY, IDC_CONVERT};
    // Five entries make four steps; the last entry repeats the first, so the final step checks
    // that Tab wraps from the check box to the convert button.
    for (int i = 0; i + 1 < 5; ++i) {
        const HWND next = ::GetNextDlgTabItem(dialog, ::GetDlgItem(dialog, tabOrder[i]), FALSE);
        ExpectEq(::GetDlgCtrlID(next), tabOrder[i + 1], "Tab from " + std::to_string(tabOrder[i]));
    }
    // No default push button: Enter outside a button means IDOK.
    ExpectEq<LRESULT>(LOWORD(::SendMessageW(dialog, DM_GETDEFID, 0, 0)), IDOK,
                      "no default button of our own");
    ::DestroyWindow(dialog);
}

// --- the clipboard exchange ---

void CheckClipboardExchange() {
    // A message-only window, there so that the functions under test have a real owner to open the
    // clipboard with.
    const HWND owner = ::CreateWindowW(L"STATIC", L"owner", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       nullptr, nullptr);
    auto buffer = std::make_unique<TextBuffer>();
    // Fills the buffer with a byte that no expected result contains, so zeros or text left over
    // from the case before cannot make the next check pass.
    auto dirty = [&] { std::memset(buffer->data(), 'x', TextBuffer::kSize); };
    // Looks at the whole buffer, not just its start, because a failed read must leave none of the
    // bytes set by dirty behind.
    auto bufferIsClear = [&] {
        for (std::int64_t i = 0; i < TextBuffer::kSize; ++i) {
            if (buffer->At(i) != 0) {
                return false;
            }
        }
        return true;
    };

    // Reads that succeed, with the length and the bytes they give.
    struct ReadCase {
        const char* what;
        std::wstring text;
        bool withNul;
        std::int64_t length;
        // Held as std::string with an explicit size because some cases expect zeros inside. For
        // "ab\0cd" the five bytes are a, b and three zeros, which shows that "cd" was not taken
        // and that the fill bytes after the text are gone.
        std::string start;  // the buffer's first bytes
    };
    // The size cases sit around this limit: n - 1 characters leave one byte for a NUL, n
    // characters fill the buffer completely, and n + 100 are cut to n and still count as a
    // successful read.
    const std::int64_t n = TextBuffer::kSize;
    const std::vector<ReadCase> reads = {
        {"voices", Widen(kVoices), true, static_cast<std::int64_t>(kVoices.size()), kVoices},
        {"empty text", L"", true, 0, std::string(4, '\0')},
        {"Japanese as UTF-8", L"音色 @s1", true, 10, "\xE9\x9F\xB3\xE8\x89\xB2 @s1"},
        {"NUL ends the text", std::wstring(L"ab\0cd", 5), true, 2, std::string("ab\0\0\0", 5)},
        {"one below the buffer", std::wstring(static_cast<std::size_t>(n - 1), L'a'), true, n - 1,
         "aaaa"},
        {"the buffer's size", std::wstring(static_cast<std::size_t>(n), L'a'), true, n, "aaaa"},
        {"beyond the buffer", std::wstring(static_cast<std::size_t>(n + 100), L'a'), true, n,
         "aaaa"},
    };
    for (const ReadCase& c : reads) {
        Expect(PutText(c.text, c.withNul), std::string("put ") + c.what);
        dirty();
        const auto length = ReadClipboardText(owner, *buffer);
        Expect(length.has_value() && *length == c.length, std::string("read length: ") + c.what);
        Expect(std::memcmp(buffer->data(), c.start.data(), c.start.size()) == 0,
               std::string("read bytes: ") + c.what);
        // With a full buffer the length equals n and there is no byte at that index, so the NUL is
        // looked for only when the text left room for one.
        if (length && *length < n) {
            ExpectEq<int>(buffer->At(*length), 0, std::string("NUL after the text: ") + c.what);
        }
    }

    // A text without its NUL is read up to the end of its block, not beyond;
    // the block may be a little larger than asked for.
    PutText(L"@s1 abcd", false);
    dirty();
    const auto unterminated = ReadClipboardText(owner, *buffer);
    // Eight characters were put. The check accepts a length from 7, so a reader may give up the
    // block's last unit, and stops below 64, so a reader that runs on past the block is noticed
    // without fixing how far the block was rounded up.
    Expect(unterminated && *unterminated >= 7 && *unterminated < 64 &&
               std::memcmp(buffer->data(), "@s1 abc", 7) == 0,
           "a text without NUL ends with its block");

    // Reads that fail leave the buffer cleared and the clipboard as it was.
    PutNoText();
    dirty();
    Expect(!ReadClipboardText(owner, *buffer).has_value(), "read fails without text");
    Expect(bufferIsClear(), "buffer cleared after a failed read");
    // Known text for both the failed read and the failed write; it is compared after the holder's
    // scope, since ClipboardText could not open the clipboard before the holder lets go.
    PutText(L"kept");
    {
        ClipboardHolder holder;
        Expect(holder.open(), "another window holds the clipboard");
        dirty();
        Expect(!ReadClipboardText(owner, *buffer).has_value(), "read fails while held open");
        Expect(bufferIsClear(), "buffer cleared when the clipboard is held");
        // Four bytes are three letters and the NUL, the same size as is passed to
        // WriteClipboardText, whose size counts the NUL.
        std::memcpy(buffer->data(), "new", 4);
        Expect(!WriteClipboardText(owner, *buffer, 4), "write fails while held open");
    }
    ExpectEq<std::wstring>(ClipboardText(), L"kept", "a failed write leaves the clipboard");

    // Each system call failing in turn. Closing an emptied clipboard that
    // did not take the block leaves it empty; every other failure leaves it.
    ClipboardCalls noOpen;
    noOpen.open = [](HWND) -> BOOL { return FALSE; };
    ClipboardCalls noData;
    noData.get = [](UINT) -> HANDLE { return nullptr; };
    ClipboardCalls noLock;
    noLock.lock = [](HGLOBAL) -> LPVOID { return nullptr; };
    ClipboardCalls noBlock;
    noBlock.alloc = [](UINT, SIZE_T) -> HGLOBAL { return nullptr; };
    ClipboardCalls noEmpty;
    noEmpty.empty = []() -> BOOL { return FALSE; };
    ClipboardCalls notTaken;
    notTaken.set = [](UINT, HANDLE) -> HANDLE { return nullptr; };
    // Holds a reference, so the ClipboardCalls objects above must stay alive for as long as the
    // table is used.
    struct FailCase {
        const char* what;
        const ClipboardCalls& calls;
    };
    const FailCase readFailures[] = {
        {"cannot open", noOpen}, {"no text", noData}, {"cannot lock", noLock}};
    // The text is put afresh for each case, so one case that damages the clipboard does not make
    // the later ones fail as well.
    for (const FailCase& c : readFailures) {
        PutText(L"kept");
        dirty();
        Expect(!ReadClipboardText(owner, *buffer, c.calls).has_value(),
               std::string("read fails: ") + c.what);
        Expect(bufferIsClear(), std::string("buffer cleared: ") + c.what);
        ExpectEq<std::wstring>(ClipboardText(), L"kept", std::string("clipboard kept: ") + c.what);
    }
    // The expected texts fix the order of steps in a write: since a failed allocation or lock
    // still leaves "kept", the block has to be ready before the clipboard is emptied. After
    // emptying, just a refused block is left to go wrong, and that costs the old text.
    const struct {
        const char* what;
        const ClipboardCalls& calls;
        std::wstring after;
    } writeFailures[] = {
        {"no block", noBlock, L"kept"},     {"cannot lock", noLock, L"kept"},
        {"cannot open", noOpen, L"kept"},   {"cannot empty", noEmpty, L"kept"},
        {"not taken", notTaken, L"<none>"},
    };
    // The failed reads above cleared the buffer, so it needs a text again. One copy serves the
    // whole loop, as writing does not change the buffer.
    std::memcpy(buffer->data(), "new", 4);
    for (const auto& c : writeFailures) {
        PutText(L"kept");
        Expect(!WriteClipboardText(owner, *buffer, 4, c.calls),
               std::string("write fails: ") + c.what);
        ExpectEq(ClipboardText(), c.after, std::string("clipboard after: ") + c.what);
    }

    // Writes: the text without its NUL, readable as Unicode and as ANSI text.
    const std::string text = "@v16 = { ;\r\n  15, 0 }\r\n";
    // Copies size() + 1 bytes so that the NUL is in the buffer, and the write below is given that
    // same count.
    std::memcpy(buffer->data(), text.c_str(), text.size() + 1);
    Expect(WriteClipboardText(owner, *buffer, static_cast<std::int64_t>(text.size() + 1)),
           "write succeeds");
    ExpectEq<std::wstring>(ClipboardText(), Widen(text), "written as Unicode text");
    ExpectEq<std::string>(ClipboardAnsiText(), text, "offered as ANSI text too");
    // A size of 0 cannot include the terminating NUL, so the write has to return false instead of
    // putting an unterminated text.
    Expect(!WriteClipboardText(owner, *buffer, 0), "a size without the NUL is refused");
    ::DestroyWindow(owner);
}

// --- the real dialog, driven from a second thread ---

// A conversion run without a window: what the dialog must put on the clipboard.
class MemoryShell : public ConversionShell {
  public:
    // Answers each question the converter asks from fixed values and keeps what it writes. The
    // fixed answers have to match the state of the live dialog, offset 15 and half frequency
    // unticked, or the two outputs cannot be compared; CheckDialogRuns tests that the dialog
    // starts that way.
    explicit MemoryShell(std::string input, ConversionModes modes = {})
        : input_(std::move(input)), modes_(modes) {}
    bool ReadHalfFrequencyOption() override { return false; }
    ConversionModes ReadModes() override { return modes_; }
    std::string ReadOffsetText() override { return "15"; }
    std::optional<std::int64_t> ReadClipboardText(TextBuffer& buffer) override {
        // Goes through TextBuffer::Load with UTF-8 bytes, so the converter finds the same kind of
        // buffer contents as after a clipboard read.
        return buffer.Load(
            std::span(reinterpret_cast<const std::uint8_t*>(input_.data()), input_.size()));
    }
    bool WriteClipboardText(const TextBuffer& buffer, std::int64_t size) override {
        // The size counts the terminating NUL, which is left off so that output can be compared
        // directly with the narrowed or widened clipboard text. A size of 0 must not reach this
        // line.
        output = std::string(reinterpret_cast<const char*>(buffer.data()),
                             static_cast<std::size_t>(size - 1));
        return true;
    }
    void ShowStatusMessage(const std::string& text) override { status = text; }
    std::string output, status;

  private:
    std::string input_;
    ConversionModes modes_;
};

// Tests the condition up to 300 times with 20 ms between, about 6 seconds, then gives up with
// false. The condition runs on the calling thread and is tried before the first sleep, so
// something already true costs no time.
bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 300; ++i) {
        if (condition()) {
            return true;
        }
        ::Sleep(20);
    }
    return false;
}

// A message box of this process owned by owner, or null.
HWND MessageBoxOf(HWND owner) {
    // EnumWindows takes a plain function pointer, so the callback cannot capture; the owner to
    // look for and the result travel through its LPARAM in this struct.
    struct Search {
        HWND owner, found;
    } search{owner, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);  // NOLINT(performance-no-int-to-ptr)
            wchar_t name[16] = {};
            ::GetClassNameW(window, name, 16);
            // The main dialog has the class #32770 as well, and the owner test tells the two
            // apart. A class name longer than the array is cut to 15 characters, which still
            // cannot equal the 6 characters compared.
            if (::GetWindow(window, GW_OWNER) == s->owner && std::wstring(name) == L"#32770" &&
                ::IsWindowVisible(window)) {
                s->found = window;
                // FALSE ends the enumeration at the first match; TRUE goes on to the next window.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The texts of a message box's static controls (its message among them).
std::wstring MessageOf(HWND box) {
    // The texts are run together without a separator, so callers that compare the whole string
    // depend on the other static controls, such as an icon, having no text.
    std::wstring texts;
    for (HWND c = ::GetWindow(box, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        ::GetClassNameW(c, name, 16);
        if (std::wstring(name) == L"Static") {
            texts += WindowText(c);
        }
    }
    return texts;
}

// Waits for the owner's message box, returns its caption and text, closes it.
std::pair<std::wstring, std::wstring> TakeMessage(HWND owner) {
    // Runs on the driver thread while the box keeps the dialog's thread inside its own message
    // loop. It is the step that lets a run finish: a box that is not taken stays open and the
    // dialog handles no further button.
    HWND box = nullptr;
    if (!WaitFor([&] { return (box = MessageBoxOf(owner)) != nullptr; })) {
        // The marker texts make the caller's comparison fail with a readable reason if no box
        // turned up in time.
        return {L"<no box>", L"<no box>"};
    }
    // The box fills in its text while it initialises.
    ::Sleep(100);
    auto result = std::make_pair(WindowText(box), MessageOf(box));
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    // Waits until the window is really gone. Otherwise the next call could find the same box again
    // and report its text for the following run.
    WaitFor([&] { return !::IsWindow(box); });
    return result;
}

// A TriloTracker wave of a rising saw, written to the temporary folder under a
// name outside the ANSI code page; its path.
std::wstring WriteDropWave() {
    // GetTempPathW returns the length without the NUL, and resizing to it drops the unused rest.
    // The folder it gives ends in a backslash, so the file name can be appended directly.
    std::wstring path(MAX_PATH + 1, L'\0');
    path.resize(::GetTempPathW(static_cast<DWORD>(path.size()), path.data()));
    path += L"波形.WA";
    // The explicit 3 takes the literal's own NUL along, so the file starts with W, A and a zero
    // byte. With the 32 samples that makes 35 bytes.
    std::string bytes("WA", 3);
    for (int i = 0; i < 32; ++i) {
        // Steps of 8 from -128: sample 0 is -128, sample 16 is 0 and sample 31 is 120, so every
        // value fits a signed byte. CheckDialogRuns repeats this formula for its reference, and
        // the two must stay the same.
        bytes.push_back(static_cast<char>(i * 8 - 128));
    }
    // Opened by its wide name, because the name cannot be relied on to survive the ANSI code page
    // that fopen uses.
    if (std::FILE* file = ::_wfopen(path.c_str(), L"wb"); file != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

// Drops the file at path onto window as Explorer would.
void DropFile(HWND window, const std::wstring& path) {
    // Room for the header, the path and two NULs: one ends the path and the second ends the list
    // of files.
    const std::size_t size = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
    // GHND zeroes the block, so both NULs are there already and copying just the path's characters
    // below is enough.
    const HGLOBAL block = ::GlobalAlloc(GHND, size);
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(block));
    // The offset of the file list from the start of the block; the list follows directly after the
    // header.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(),
                path.size() * sizeof(wchar_t));
    ::GlobalUnlock(block);
    // The dialog frees the block with DragFinish.
    ::PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
}

// Waits until the dialog is visible, not just created, so its initialisation has got as far as
// showing it. After a timeout the result is whatever the last search found: null, or a window
// still hidden. The search is by caption, so one dialog must have ended before the next is looked
// for.
HWND FindDialog() {
    HWND dialog = nullptr;
    WaitFor([&] {
        dialog = ::FindWindowW(L"#32770", L"Tembrix");
        return dialog != nullptr && ::IsWindowVisible(dialog);
    });
    return dialog;
}

// Posts the click instead of sending it. A sent BM_CLICK would return after the handler, which
// stays in its message box until TakeMessage closes it, so the driver would wait for itself.
void Press(HWND dialog, int id) {
    ::PostMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// First runs the converter through MemoryShell objects to get the expected texts, then drives the
// real dialog through the same inputs and compares its status and clipboard. After that it covers
// the ways to end the dialog by keyboard and the start without a table.
void CheckDialogRuns(const std::string& tableFile) {
    const std::wstring title = ApplicationTitle();
    // A music source: the voices between other lines, which only the
    // whole-text mode reads past.
    const std::string music = "; song\r\n#title x\r\n" + kVoices + "; end\r\n";
    MemoryShell reference(kVoices);
    MemoryShell wholeText(music, {.wholeText = true});
    MemoryShell precise(kVoices, {.precise = true});
    MemoryShell builtin(music, {.wholeText = true, .builtin = true});
    MemoryShell dropped("");
    const std::wstring dropPath = WriteDropWave();
    {
        // The reference has a registry of its own inside this scope, so its table does not enter
        // the counts that are checked on the dialog's registry later.
        AllocationRegistry registry;
        auto table = std::make_unique<SpectrumTable>();
        // An empty result means that the table was loaded.
        Expect(LoadSpectrumTable(tableFile, registry, *table).empty(), "table for the reference");
        // Declared before the converter, which keeps a pointer to it, so that it is destroyed
        // after the converter.
        PrecisePatchSource source(ReadPreciseSetLater(tableFile, WideSetFileBeside(tableFile)));
        VoiceConverter converter(*table, &source);
        converter.RunConversion(reference);
        converter.RunConversion(wholeText);
        converter.RunConversion(precise);
        converter.RunConversion(builtin);
        // Builds in memory what the dialog has to read from the file of WriteDropWave: the same
        // name and the same 32 samples.
        WaveFileSet files;
        files.waves.push_back({"波形.WA", {}});
        for (int i = 0; i < 32; ++i) {
            files.waves[0].samples[static_cast<std::size_t>(i)] =
                static_cast<std::int8_t>(i * 8 - 128);
        }
        converter.RunConversion(dropped, files);
    }
    // 22 is the header line's length in bytes: 11 for "@v15 = { ; ", 6 for the two Japanese
    // characters, 3 for ".WA" and 2 for the line end.
    ExpectEq<std::string>(dropped.output.substr(0, 22), "@v15 = { ; 波形.WA\r\n",
                          "a dropped wave's header");
    ExpectEq<std::string>(wholeText.status, "2 波形変換しました", "the music has two voices");

    AllocationRegistry registry;
    ConverterSession session(registry, tableFile);
    CVoiceConverterDlg dialog(session, title);
    // The driver needs its own thread because DoModal blocks this one until the dialog ends. It
    // works on the window through messages and captures by reference, so it must be joined before
    // the locals go out of scope.
    std::thread driver([&] {
        const HWND window = FindDialog();
        Expect(window != nullptr, "the dialog opens");
        if (window == nullptr) {
            return;
        }
        // GetFocus would see just the calling thread's own input state; this call reads the focus
        // of the dialog's thread. The structure's size has to be filled in first or the call
        // fails.
        GUITHREADINFO gui{};
        gui.cbSize = sizeof(gui);
        ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &gui);
        ExpectEq(::GetDlgCtrlID(gui.hwndFocus), IDC_CONVERT, "the focus starts on 変換");
        wchar_t offset[16] = {};
        ::GetDlgItemTextW(window, IDC_OFFSET, offset, 16);
        ExpectEq<std::wstring>(offset, L"15", "offset box starts at 15");
        ExpectEq<UINT>(::IsDlgButtonChecked(window, IDC_HALF_FREQUENCY), BST_UNCHECKED,
                       "check box starts unticked");

        // One press of the convert button: what to set up first, the status text to expect, and
        // what the clipboard must hold afterwards.
        struct Run {
            const char* what;
            std::function<void()> before;
            std::wstring message;
            std::wstring clipboardAfter;
        };
        // The order matters because the last case leaves 99 in the offset box. There voice 1 would
        // become 99 + 1 = 100, one past the highest number, and the input stays on the clipboard
        // since nothing is written.
        const std::vector<Run> runs = {
            {"voices", [] { PutText(Widen(kVoices)); }, L"2 波形変換しました",
             Widen(reference.output)},
            {"no text", [] { PutNoText(); }, L"クリップボードの取得に失敗しました", L"<none>"},
            {"no voice", [] { PutText(L"; notes only"); }, L"データを取得できませんでした",
             L"; notes only"},
            {"number out of range",
             [window] {
                 ::SetDlgItemTextW(window, IDC_OFFSET, L"99");
                 PutText(Widen(kVoices));
             },
             L"@s1 の出力番号 100 は範囲外です (0〜99)", Widen(kVoices)},
        };
        for (const Run& run : runs) {
            run.before();
            Press(window, IDC_CONVERT);
            // Taken before the clipboard is read: once the status box has appeared the conversion
            // is over, so the text compared next is the final one.
            const auto [caption, message] = TakeMessage(window);
            ExpectEq(caption, title, std::string("status caption: ") + run.what);
            ExpectEq(message, run.message, std::string("status text: ") + run.what);
            ExpectEq(ClipboardText(), run.clipboardAfter, std::string("clipboard: ") + run.what);
        }
        {
            // Put before the holder exists, because an open clipboard would refuse this text too.
            // The holder then has to live until the status box has been taken.
            PutText(Widen(kVoices));
            ClipboardHolder holder;
            Press(window, IDC_CONVERT);
            ExpectEq<std::wstring>(TakeMessage(window).second,
                                   L"クリップボードの取得に失敗しました",
                                   "status text: clipboard held open");
        }

        // A mode from the system menu: checked, named in the title, used by
        // the next run; the same command turns it off again.
        constexpr UINT kWholeTextCommand = 0x1000;
        // FALSE asks for the window's own copy of the system menu, where the added items are. The
        // mode commands are 0x10 apart because Windows uses the low four bits of a WM_SYSCOMMAND
        // value itself.
        const HMENU system = ::GetSystemMenu(window, FALSE);
        wchar_t item[64] = {};
        ::GetMenuStringW(system, kWholeTextCommand, item, 64, MF_BYCOMMAND);
        ExpectEq<std::wstring>(item, L"ファイル全体から探す", "system menu item");
        auto checked = [&] {
            return (::GetMenuState(system, kWholeTextCommand, MF_BYCOMMAND) & MF_CHECKED) != 0;
        };
        Expect(!checked(), "whole text starts off");
        ::PostMessageW(window, WM_SYSCOMMAND, kWholeTextCommand, 0);
        // The posted command is handled on the dialog's thread some time later, so the title is
        // polled, not read once.
        Expect(WaitFor([&] { return WindowText(window) == L"Tembrix — 全体"; }),
               "title names the mode");
        Expect(checked(), "the menu item is checked");
        ::SetDlgItemTextW(window, IDC_OFFSET, L"15");
        // The out-of-range case left 99 in the offset box, which is why it was just set back to
        // 15, the number the reference shells answer with.
        PutText(Widen(music));
        Press(window, IDC_CONVERT);
        ExpectEq(TakeMessage(window).second, Widen(wholeText.status), "status in whole text");
        ExpectEq(ClipboardText(), Widen(wholeText.output), "clipboard in whole text");
        ::PostMessageW(window, WM_SYSCOMMAND, kWholeTextCommand, 0);
        Expect(WaitFor([&] { return WindowText(window) == L"Tembrix"; }), "title without modes");
        Expect(!checked(), "the menu item is unchecked");
        // The next mode's item, one command step further.
        constexpr UINT kPreciseCommand = kWholeTextCommand + 0x10;
        ::PostMessageW(window, WM_SYSCOMMAND, kPreciseCommand, 0);
        Expect(WaitFor([&] { return WindowText(window) == L"Tembrix — 高精度"; }),
               "title names the precise mode");
        PutText(Widen(kVoices));
        Press(window, IDC_CONVERT);
        ExpectEq(TakeMessage(window).second, Widen(precise.status), "status when precise");
        ExpectEq(ClipboardText(), Widen(precise.output), "clipboard when precise");
        // Guards the comparisons above: if both modes gave the same output for these voices, a
        // dialog that ignored the precise mode would pass them as well.
        Expect(precise.output != reference.output, "precise mode chooses other voices here");
        ::PostMessageW(window, WM_SYSCOMMAND, kPreciseCommand, 0);
        Expect(WaitFor([&] { return WindowText(window) == L"Tembrix"; }), "precise off again");
        // The built-ins, with the whole text: the song's plan too.
        constexpr UINT kBuiltinCommand = kPreciseCommand + 0x10;
        ::GetMenuStringW(system, kBuiltinCommand, item, 64, MF_BYCOMMAND);
        ExpectEq<std::wstring>(item, L"内蔵音色も探す", "built-in menu item");
        ::PostMessageW(window, WM_SYSCOMMAND, kWholeTextCommand, 0);
        ::PostMessageW(window, WM_SYSCOMMAND, kBuiltinCommand, 0);
        // The two commands are handled in the order posted, and the title names both modes when
        // the second is done, so this one wait covers both.
        Expect(WaitFor([&] { return WindowText(window) == L"Tembrix — 全体・内蔵"; }),
               "title names the built-in mode");
        PutText(Widen(music));
        Press(window, IDC_CONVERT);
        ExpectEq(TakeMessage(window).second, Widen(builtin.status), "status with built-ins");
        ExpectEq(ClipboardText(), Widen(builtin.output), "clipboard with built-ins");
        // Checks the reference itself: without built-in voices and a plan in it, the equal texts
        // above would say nothing about this mode.
        Expect(builtin.output.find("; 内蔵: ") != std::string::npos &&
                   builtin.status.find("\n割り当て: ") != std::string::npos,
               "the built-ins and the plan are written");
        ::PostMessageW(window, WM_SYSCOMMAND, kWholeTextCommand, 0);
        ::PostMessageW(window, WM_SYSCOMMAND, kBuiltinCommand, 0);
        // All modes have to be off again before the drop below, since its reference was made by a
        // shell without modes.
        Expect(WaitFor([&] { return WindowText(window) == L"Tembrix"; }), "built-ins off again");

        // A wave file dropped onto the window: converted as a copy would be.
        DropFile(window, dropPath);
        ExpectEq(TakeMessage(window).second, Widen(dropped.status), "status after a drop");
        ExpectEq(ClipboardText(), Widen(dropped.output), "clipboard after a drop");

        // Lets DoModal return on the main thread, so it has to be the driver's last step.
        Press(window, IDC_EXIT);
    });
    const INT_PTR result = dialog.DoModal(::GetModuleHandleW(nullptr));
    // Joined before the results are read, so the driver's checks are all counted and it no longer
    // uses the session or the dialog.
    driver.join();
    ExpectEq<INT_PTR>(result, 1, "the exit button ends the dialog with 1");
    ExpectEq(registry.count(), 0, "the exit button releases the table");

    // Keys that end the dialog without the exit button, and the table's block
    // with them: it stays recorded until the program ends.
    struct KeyCase {
        const char* what;
        int focus;  // the control that has the focus
        WPARAM key;
        INT_PTR result;
    };
    const KeyCase keys[] = {
        {"Enter in the offset box", IDC_OFFSET, VK_RETURN, 1},
        {"Enter on the check box", IDC_HALF_FREQUENCY, VK_RETURN, 1},
        {"Escape", IDC_CONVERT, VK_ESCAPE, 2},
    };
    // Each key gets a new registry and session, so the count checked at the end belongs to that
    // one dialog.
    for (const KeyCase& k : keys) {
        AllocationRegistry kept;
        ConverterSession keptSession(kept, tableFile);
        CVoiceConverterDlg keyed(keptSession, title);
        std::thread presser([&] {
            // The key goes to a chosen control, so the focus is moved first by WM_NEXTDLGCTL,
            // whose TRUE says that a window handle is passed. The dialog's message loop then turns
            // Enter into IDOK and Escape into IDCANCEL, the results 1 and 2 in the table.
            const HWND window = FindDialog();
            const HWND control = ::GetDlgItem(window, k.focus);
            ::PostMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
            ::PostMessageW(control, WM_KEYDOWN, k.key, 0);
        });
        ExpectEq<INT_PTR>(keyed.DoModal(::GetModuleHandleW(nullptr)), k.result,
                          std::string("result: ") + k.what);
        presser.join();
        // One record is left here, while the exit button left none: ending by key skips the
        // release of the table.
        ExpectEq(kept.count(), 1, std::string("table still recorded: ") + k.what);
    }

    // Without a table: one warning captioned with the title, then the end.
    AllocationRegistry none;
    ConverterSession noTable(none, std::string("no-such-table.dat"));
    CVoiceConverterDlg missing(noTable, title);
    std::wstring warning;
    std::thread closer([&] {
        // The warning's owner is the dialog, not yet shown.
        HWND window = nullptr;
        // FindDialog would not do here: it waits for a visible dialog, and this one shows its
        // warning earlier than that.
        WaitFor([&] { return (window = ::FindWindowW(L"#32770", L"Tembrix")) != nullptr; });
        // Written by this thread and compared by the main thread after the join.
        warning = TakeMessage(window).second;
    });
    ExpectEq<INT_PTR>(missing.DoModal(::GetModuleHandleW(nullptr)), 1,
                      "a missing table ends the dialog with 1");
    closer.join();
    // The message gives a fixed file name, not the path that was tried, which is
    // "no-such-table.dat" here.
    ExpectEq<std::wstring>(warning, L"fm_table1.dat ファイルを読み込めませんでした",
                           "missing table warning");
    Expect(!noTable.tableLoaded(), "no table after the warning");
}

// The context menu's report item: nothing to show before a run, then the
// last run's page written into the report folder and handed to the opener;
// an opener that fails and a folder that cannot be written are reported.
void CheckReportItem(const std::string& tableFile) {
    // The menu is built without any window, so its items can be compared by command and by
    // position.
    const HMENU menu = CreateContextMenu({.wholeText = true});
    wchar_t item[64] = {};
    ::GetMenuStringW(menu, kShowReportCommand, item, 64, MF_BYCOMMAND);
    ExpectEq<std::wstring>(item, L"変換結果を見る・聴く", "context menu: report item");
    wchar_t save[64] = {};
    ::GetMenuStringW(menu, kSaveForFurnaceCommand, save, 64, MF_BYCOMMAND);
    ExpectEq<std::wstring>(save, L"Furnace 用に保存…", "context menu: Furnace item");
    ::GetMenuStringW(menu, kSaveForFamiTrackerCommand, save, 64, MF_BYCOMMAND);
    ExpectEq<std::wstring>(save, L"FamiTracker 用に保存…", "context menu: FamiTracker item");
    wchar_t update[64] = {};
    ::GetMenuStringW(menu, kUpdateSongCommand, update, 64, MF_BYCOMMAND);
    ExpectEq<std::wstring>(update, L"曲ファイルを更新…", "context menu: update item");
    // The seven items after the modes are two separators, the update, the report, the two
    // instrument exports and the chip submenu. With the present three modes that makes ten; an
    // added mode raises the count by itself, an added item needs a new number here.
    ExpectEq(::GetMenuItemCount(menu), static_cast<int>(kModeDescriptions.size()) + 7,
             "context menu: the modes, a separator, the song's update, the report, the Furnace and "
             "the FamiTracker instruments, a separator, the chips");
    ::GetMenuStringW(menu, 2, item, 64, MF_BYPOSITION);
    ExpectEq<std::wstring>(item, L"内蔵音色も探す", "context menu: the built-in item");
    ExpectEq<UINT>(::GetMenuState(menu, 0, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED,
                   "context menu: the mode that is on is checked");
    ::DestroyMenu(menu);
    const std::filesystem::path cache = DefaultReportFolder();
    Expect(cache.is_absolute() && cache.filename() == L"tembrix",
           "the report's folder by default: " + Narrow(cache.wstring()));

    MemoryShell reference(kVoices);
    std::string expectedPage;
    {
        AllocationRegistry registry;
        auto table = std::make_unique<SpectrumTable>();
        Expect(LoadSpectrumTable(tableFile, registry, *table).empty(), "table for the reference");
        VoiceConverter converter(*table);
        converter.RunConversion(reference);
        // Made while the converter is alive, from the run it has just kept. The dialog's page has
        // to match this byte for byte.
        expectedPage = report::ReportHtml(converter.lastRun());
    }

    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    // The folder name has Japanese characters and a space in it, so writing the page and handing
    // its path to the opener are both tried with such a path.
    const std::filesystem::path folder =
        std::filesystem::path(temp) / L"tembrix-report-check" / L"新しい フォルダ";
    // Clears what an interrupted earlier run may have left. The folder then does not exist, so the
    // dialog has to create it before it can write the page.
    std::filesystem::remove_all(folder.parent_path());
    // The opener is called while the dialog runs and the driver reads the list from its own
    // thread, so each access to opened takes this lock.
    std::mutex lock;
    std::vector<std::filesystem::path> opened;
    std::atomic<bool> openerSucceeds = true;

    AllocationRegistry registry;
    ConverterSession session(registry, tableFile);
    CVoiceConverterDlg dialog(session, ApplicationTitle());
    dialog.SetReportPlace({folder, [&](const std::filesystem::path& page) {
                               const std::scoped_lock held(lock);
                               opened.push_back(page);
                               return openerSucceeds.load();
                           }});
    std::thread driver([&] {
        const HWND window = FindDialog();
        Expect(window != nullptr, "the dialog opens");
        if (window == nullptr) {
            return;
        }
        const auto showReport = [window] {
            ::PostMessageW(window, WM_COMMAND, kShowReportCommand, 0);
        };
        showReport();
        ExpectEq<std::wstring>(TakeMessage(window).second,
                               L"変換結果がありません。先に変換して下さい",
                               "report before any run");
        PutText(Widen(kVoices));
        Press(window, IDC_CONVERT);
        // The result is not needed, but the box has to be closed before the dialog can handle the
        // report command.
        TakeMessage(window);
        showReport();
        const std::filesystem::path page = folder / L"report.html";
        Expect(WaitFor([&] {
                   // The lock is held for one look at a time and let go between tries, so the
                   // opener can get in to add the page.
                   const std::scoped_lock held(lock);
                   return !opened.empty();
               }),
               "the report is opened");
        {
            const std::scoped_lock held(lock);
            // After a timed-out wait the list is empty and front() would be invalid; an empty path
            // is compared instead and shows up as a failed check.
            ExpectEq<std::wstring>(opened.empty() ? L"" : opened.front().wstring(), page.wstring(),
                                   "the page opened is the one written");
        }
        // The browser may open out of sight, or not at all: the page's place is said.
        ExpectEq<std::wstring>(TakeMessage(window).second,
                               L"変換結果を書き込みました\n" + page.wstring(),
                               "the report item says where the page is");
        const auto expectPage = [&](const std::string& what) {
            // Closed again before the next report: Windows replaces no file
            // that another handle holds open without delete sharing.
            std::ifstream in(page, std::ios::binary);
            // A page that is missing or empty leaves the stream's text empty, which does not equal
            // the expected page, so no separate test for the file is needed.
            std::stringstream written;
            written << in.rdbuf();
            Expect(written.str() == expectedPage, what);
        };
        expectPage("the page is the last run's report");

        // A run that fails keeps the page, and the item still shows it.
        PutText(L"no voices");
        Press(window, IDC_CONVERT);
        TakeMessage(window);
        expectPage("a failed run leaves the page alone");
        // With the page removed, finding it again below proves that the item wrote it anew from
        // the last good run and did not just point at the old file.
        std::filesystem::remove(page);
        showReport();
        ExpectEq<std::wstring>(TakeMessage(window).second,
                               L"変換結果を書き込みました\n" + page.wstring(),
                               "after a failed run, the last good report");
        expectPage("after a failed run, the page is the last good run's report");

        // Atomic, because the opener reads it on another thread. From here the page is still
        // written, but the message must say that it could not be opened and where it is.
        openerSucceeds = false;
        showReport();
        ExpectEq<std::wstring>(TakeMessage(window).second,
                               L"ブラウザで開けませんでした\n" + page.wstring(),
                               "no browser opens");
        Press(window, IDC_EXIT);
    });
    dialog.DoModal(::GetModuleHandleW(nullptr));
    driver.join();

    // A file where the folder should be: the page cannot be written there.
    std::filesystem::create_directories(folder.parent_path());
    // A regular file takes the place of the folder, so a page inside it can neither be created nor
    // written, whatever rights the user has.
    const std::filesystem::path blocked = folder.parent_path() / L"file";
    // The temporary stream is closed at the end of the statement, so the file exists and is not
    // held open when the dialog runs.
    std::ofstream(blocked) << "x";
    AllocationRegistry again;
    ConverterSession againSession(again, tableFile);
    CVoiceConverterDlg unwritable(againSession, ApplicationTitle());
    unwritable.SetReportPlace({blocked, [](const std::filesystem::path&) { return true; }});
    std::thread writer([&] {
        const HWND window = FindDialog();
        PutText(Widen(kVoices));
        Press(window, IDC_CONVERT);
        TakeMessage(window);
        ::PostMessageW(window, WM_COMMAND, kShowReportCommand, 0);
        const std::wstring message = TakeMessage(window).second;
        // Compares just the first line; what follows it is not fixed here, and is printed if the
        // check fails.
        Expect(message.starts_with(L"変換結果を書き込めませんでした\n"),
               "unwritable folder: " + Narrow(message));
        Press(window, IDC_EXIT);
    });
    unwritable.DoModal(::GetModuleHandleW(nullptr));
    writer.join();
    std::filesystem::remove_all(folder.parent_path());
}

// --- the dialog in each language ---

// The words each control of the template shows, in template order (the
// offset box shows its number).
struct ControlWords {
    // The places repeat the table in CheckTemplate. Here the rectangles are checked in the running
    // dialog, after its words have been replaced, so a translation that moved a control would be
    // noticed.
    int id, x, y, w, h;
    const wchar_t* japanese;
    const wchar_t* english;
};
constexpr ControlWords kControlWords[] = {
    {IDC_CONVERT, 20, 30, 80, 40, L"変換", L"Convert"},
    {IDC_EXIT, 115, 80, 50, 30, L"終了", L"Exit"},
    {IDC_OFFSET, 120, 40, 40, 20, L"15", L"15"},
    {-1, 20, 20, 90, 8, L"SCC音色をコピーして下さい", L"Copy the SCC voices"},
    {-1, 120, 30, 40, 8, L"オフセット", L"Offset"},
    {IDC_HALF_FREQUENCY, 20, 100, 74, 10, L"周波数 1/2 を含める", L"Also 1/2 frequency"},
};

// Each control of the running dialog: its words, its place in dialog units,
// and words that fit it through its own font: a label's on one line (a
// wider text would wrap out of sight), a button's within its edges, a check
// box's beside its box.
void CheckControlsIn(HWND window, Language language) {
    const bool english = language == Language::kEnglish;
    const std::string in = english ? " (English)" : " (Japanese)";
    HWND child = ::GetWindow(window, GW_CHILD);
    // Stops at the first missing child, since every later row would then be compared with the
    // wrong control.
    for (const ControlWords& c : kControlWords) {
        const std::wstring want = english ? c.english : c.japanese;
        const std::string name = "control " + Narrow(want) + in;
        Expect(child != nullptr, name + " exists in template order");
        if (child == nullptr) {
            return;
        }
        ExpectEq<int>(static_cast<short>(::GetDlgCtrlID(child)), c.id, name + " id");
        const std::wstring text = WindowText(child);
        ExpectEq(text, want, name + " text");
        RECT place{};
        ::GetWindowRect(child, &place);
        ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
        const RECT units = DialogUnitsToPixels(window, c.x, c.y, c.w, c.h);
        Expect(::EqualRect(&place, &units) != 0, name + " placed by dialog units");

        RECT client{};
        ::GetClientRect(child, &client);
        const HDC dc = ::GetDC(child);
        const auto font = reinterpret_cast<HFONT>(::SendMessageW(child, WM_GETFONT, 0, 0));
        // A fresh device context has the system's default font, so the control's own font is
        // selected for measuring. The former object is put back before the context is released.
        const HGDIOBJ before = ::SelectObject(dc, font);
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        ::SelectObject(dc, before);
        ::ReleaseDC(child, dc);
        // Starts from the client width and takes off what the control draws beside its text. With
        // a 3D edge of 2 pixels, a button loses 2 * (2 + 2) = 8 pixels.
        int room = client.right;
        if (c.id == IDC_CONVERT || c.id == IDC_EXIT) {
            room -= 2 * (::GetSystemMetrics(SM_CXEDGE) + 2);  // the edges and the focus frame
        } else if (c.id == IDC_HALF_FREQUENCY) {
            room -= ::GetSystemMetrics(SM_CXMENUCHECK) + 4;  // the box and the gap after it
        }
        // Printed for passing controls too, so the log shows how much room a word has left before
        // a translation or font change makes it too long.
        std::printf("measured: %s needs %ldx%ld, has %dx%ld\n", name.c_str(), extent.cx, extent.cy,
                    room, client.bottom);
        Expect(extent.cx <= room && extent.cy <= client.bottom,
               name + " fits: needs " + std::to_string(extent.cx) + "x" +
                   std::to_string(extent.cy) + ", has " + std::to_string(room) + "x" +
                   std::to_string(client.bottom));
        child = ::GetWindow(child, GW_HWNDNEXT);
    }
}

// The dialog in English: the template's words replaced, its layout and
// rectangles kept, the modes' words in its menus and title, the messages it
// makes itself; beside it the Japanese dialog, the original, through the
// same checks.
void CheckLanguages(const std::string& tableFile) {
    // The Japanese dialog goes first through the same steps, and each language has its own
    // registry, session and dialog, so no mode or run carries over.
    for (const Language language : {Language::kJapanese, Language::kEnglish}) {
        const bool english = language == Language::kEnglish;
        AllocationRegistry registry;
        ConverterSession session(registry, tableFile, language);
        CVoiceConverterDlg dialog(session, ApplicationTitle());
        std::thread driver([&] {
            const HWND window = FindDialog();
            Expect(window != nullptr, "the dialog opens in each language");
            if (window == nullptr) {
                return;
            }
            CheckControlsIn(window, language);
            RECT client{};
            ::GetClientRect(window, &client);
            const RECT want = DialogUnitsToPixels(window, 0, 0, 185, 130);
            Expect(client.right == want.right && client.bottom == want.bottom,
                   "the client area is 185x130 units in each language");
            GUITHREADINFO gui{};
            gui.cbSize = sizeof(gui);
            ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &gui);
            ExpectEq(::GetDlgCtrlID(gui.hwndFocus), IDC_CONVERT,
                     "the focus starts on the convert button in each language");

            const HMENU system = ::GetSystemMenu(window, FALSE);
            wchar_t item[64] = {};
            ::GetMenuStringW(system, 0x1000, item, 64, MF_BYCOMMAND);
            ExpectEq<std::wstring>(item,
                                   english ? L"Search the whole file" : L"ファイル全体から探す",
                                   "system menu's first mode");
            ::PostMessageW(window, WM_SYSCOMMAND, 0x1000, 0);
            ::PostMessageW(window, WM_SYSCOMMAND, 0x1020, 0);
            // The joining mark between modes changes with the language as well: a comma and a
            // space in English, a middle dot in Japanese. The commands 0x1000 and 0x1020 stand for
            // the first and third mode, as in CheckDialogRuns.
            const std::wstring title =
                english ? L"Tembrix — Whole file, Built-ins" : L"Tembrix — 全体・内蔵";
            Expect(WaitFor([&] { return WindowText(window) == title; }),
                   "the title names the modes: " + Narrow(WindowText(window)));
            ::PostMessageW(window, WM_SYSCOMMAND, 0x1000, 0);
            ::PostMessageW(window, WM_SYSCOMMAND, 0x1020, 0);
            Expect(WaitFor([&] { return WindowText(window) == L"Tembrix"; }),
                   "the title without modes");

            ::PostMessageW(window, WM_COMMAND, kShowReportCommand, 0);
            ExpectEq<std::wstring>(TakeMessage(window).second,
                                   english ? L"There are no results yet. Convert first."
                                           : L"変換結果がありません。先に変換して下さい",
                                   "the report item before any run");
            Press(window, IDC_EXIT);
        });
        ExpectEq<INT_PTR>(dialog.DoModal(::GetModuleHandleW(nullptr)), 1,
                          "the exit button ends the dialog in each language");
        // The driver refers to this pass's session, dialog and language, so it has to end before
        // the loop moves on.
        driver.join();
    }

    // The context menu in English, item by item.
    const HMENU menu = CreateContextMenu({.precise = true}, Language::kEnglish);
    // In menu order; the empty strings are the separators, for which no text is returned.
    const std::wstring items[] = {L"Search the whole file",
                                  L"Convert precisely",
                                  L"Find built-in instruments too",
                                  L"",
                                  L"Update a song file…",
                                  L"See and hear the results",
                                  L"Save for Furnace…",
                                  L"Save for FamiTracker…",
                                  L"",
                                  L"Chip"};
    ExpectEq(::GetMenuItemCount(menu), 10, "English context menu: ten items");
    for (int i = 0; i < 10; ++i) {
        wchar_t item[64] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), item, 64, MF_BYPOSITION);
        ExpectEq<std::wstring>(item, items[i], "English context menu item " + std::to_string(i));
    }
    ExpectEq<UINT>(::GetMenuState(menu, 1, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED,
                   "English context menu: the mode that is on is checked");
    ::DestroyMenu(menu);
    ExpectEq<std::wstring>(WindowTitle({.precise = true}, Language::kEnglish), L"Tembrix — Precise",
                           "English title with one mode");
}

void CheckModes() {
    const std::vector<std::string> args = {"--whole-text", "--unknown", "--precise", "--builtin"};
    // The first three arguments leave out --builtin. The unknown one lies between two known ones,
    // so this also shows that it is skipped and does not stop the reading.
    const ConversionModes both = ModesFromArguments({args.begin(), args.begin() + 3});
    Expect(both.wholeText && both.precise && !both.builtin, "modes from the command line");
    Expect(ModesFromArguments(args).builtin, "built-ins from the command line");
    Expect(!ModesFromArguments({args[1]}).any(), "other arguments turn nothing on");
    ExpectEq<std::wstring>(WindowTitle({}), L"Tembrix", "title without modes");
    // The values are given by position: the first field is the whole-text mode and the second the
    // precise one.
    ExpectEq<std::wstring>(WindowTitle({true, false}), L"Tembrix — 全体", "title with whole text");
    ExpectEq<std::wstring>(WindowTitle({.wholeText = true, .builtin = true}),
                           L"Tembrix — 全体・内蔵", "title with whole text and built-ins");
}

// The chip submenu, last in the context menu: the four chips, the chosen one
// checked; another chip is named in the title.
void CheckChipMenu() {
    const HMENU menu =
        CreateContextMenu({.builtin = true}, Language::kJapanese, fmchip::OpllChip::kVrc7);
    // The submenu is found as the last item, at count - 1, so the test does not depend on how many
    // modes come before it.
    const int count = ::GetMenuItemCount(menu);
    wchar_t title[64] = {};
    ::GetMenuStringW(menu, static_cast<UINT>(count - 1), title, 64, MF_BYPOSITION);
    ExpectEq<std::wstring>(title, L"音源", "context menu: the chip submenu");
    const HMENU chips = ::GetSubMenu(menu, count - 1);
    Expect(chips != nullptr, "context menu: the chips are a submenu");
    const std::wstring items[] = {L"YM2413 (MSX-MUSIC)", L"VRC7 (ファミコン)", L"YMF281",
                                  L"YM2423"};
    ExpectEq(::GetMenuItemCount(chips), 4, "chip submenu: four chips");
    for (int i = 0; i < 4; ++i) {
        wchar_t item[64] = {};
        ::GetMenuStringW(chips, static_cast<UINT>(i), item, 64, MF_BYPOSITION);
        ExpectEq<std::wstring>(item, items[i], "chip submenu item " + std::to_string(i));
        // VRC7 is entry 1 of the list; the other three have to be unchecked, which would fail if a
        // check mark stayed on the default chip.
        ExpectEq<UINT>(::GetMenuState(chips, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED,
                       i == 1 ? MF_CHECKED : 0u, "chip submenu: only the chosen chip is checked");
        // The command is the first chip's command plus the position, so the order of the submenu
        // is part of how a command is turned back into a chip.
        ExpectEq<UINT>(::GetMenuItemID(chips, i), kFirstChipCommand + static_cast<UINT>(i),
                       "chip submenu: the chip's command");
    }
    ::DestroyMenu(menu);
    AllocationRegistry registry;
    ConverterSession session(registry, std::string("unused.dat"), Language::kJapanese,
                             {.builtin = true});
    // The chip is set after construction and appears in the title behind the modes. The titles in
    // CheckModes, from sessions where no chip was set, name none.
    session.SetChip(fmchip::OpllChip::kVrc7);
    ExpectEq<std::wstring>(Widen(session.Title()), L"Tembrix — 内蔵・VRC7", "title with a chip");
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong call ends with 2, so the calling script can tell it from failed checks, which end
    // with 1.
    if (argc != 2) {
        std::printf("usage: tembrix_win32_checks TABLE_FILE\n");
        return 2;
    }
    // The checks run one after another because they share the one clipboard and find the dialog by
    // its caption. Those that need no table file come first.
    CheckTemplate();
    CheckClipboardExchange();
    CheckModes();
    CheckChipMenu();
    CheckDialogRuns(argv[1]);
    CheckReportItem(argv[1]);
    CheckLanguages(argv[1]);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
