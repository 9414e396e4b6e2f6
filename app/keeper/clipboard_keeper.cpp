// tembrix-clipboard-keeper: keeps a text on the X11 clipboard (the CLIPBOARD
// selection) after the program that copied it has ended. On X11 a copied text
// lives in the program that copied it; without a clipboard manager it would
// go with that program. The text comes on standard input, its length first:
// the byte count in decimal digits and a line feed, then exactly that many
// bytes, then the end of the input. Anything else (no input, a text cut short
// because its writer died, more bytes than announced, an empty text, or one
// longer than a single X request can carry) is refused before the clipboard
// is touched. Once the clipboard is ours, a background process serves the text
// until another program takes the clipboard, and ends then (or when the
// display goes away).
//
// Exit status: 0 the clipboard is kept; 3 a clipboard manager runs, which
// keeps texts itself, and nothing was done; 1 failure (no display, no whole
// text, the clipboard could not be taken).
#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kExitKept = 0;
constexpr int kExitFailed = 1;
constexpr int kExitManagerRuns = 3;
// Digits of the announced length: more than any text one request can carry.
constexpr std::size_t kMaxLengthDigits = 10;
constexpr std::string_view kWindowName = "tembrix-clipboard-keeper";

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The largest text that one ChangeProperty request can carry, and so the
// largest the keeper serves (a longer one would need the incremental
// protocol). The request is 24 bytes and the text padded to 4-byte units;
// one longer than the server's plain limit carries BIG-REQUESTS' 4-byte
// length too, and no request may exceed the server's maximum length.
std::size_t MaxTextBytes(xcb_connection_t* c) {
    constexpr std::size_t kChangePropertyBytes = 24;
    constexpr std::size_t kBigLengthBytes = 4;
    const std::size_t maximum = std::size_t{xcb_get_maximum_request_length(c)} * 4;
    const std::size_t plain = std::size_t{xcb_get_setup(c)->maximum_request_length} * 4;
    return maximum - kChangePropertyBytes - (maximum > plain ? kBigLengthBytes : 0);
}

// The announced length: decimal digits only, at least one.
std::optional<std::size_t> ParseLength(std::string_view digits) {
    if (digits.empty() || digits.size() > kMaxLengthDigits) {
        return std::nullopt;
    }
    std::size_t length = 0;
    for (const char d : digits) {
        if (d < '0' || d > '9') {
            return std::nullopt;
        }
        length = length * 10 + static_cast<std::size_t>(d - '0');
    }
    return length;
}

// Reads the announced text from fd (see the top of this file): true when it
// arrived whole, is not empty and holds at most limit bytes.
bool ReadAnnouncedText(int fd, std::size_t limit, std::string& text) {
    std::array<char, 65536> chunk{};
    std::string input;
    std::optional<std::size_t> announced;
    for (;;) {
        const ssize_t got = read(fd, chunk.data(), chunk.size());
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        input.append(chunk.data(), static_cast<std::size_t>(got));
        if (!announced) {
            const std::size_t lineEnd = input.find('\n');
            if (lineEnd == std::string::npos) {
                if (input.size() > kMaxLengthDigits) {
                    return false;
                }
                continue;
            }
            announced = ParseLength(std::string_view(input).substr(0, lineEnd));
            if (!announced || *announced == 0 || *announced > limit) {
                return false;
            }
            input.erase(0, lineEnd + 1);
        }
        if (input.size() > *announced) {
            return false;
        }
    }
    if (!announced || input.size() != *announced) {
        return false;
    }
    text = std::move(input);
    return true;
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

class Keeper {
  public:
    Keeper(xcb_connection_t* c, xcb_screen_t* screen, std::string text)
        : c_(c), screen_(screen), text_(std::move(text)) {}

    // Interns the atoms and makes the window that owns the clipboard.
    void Prepare() {
        clipboard_ = Atom("CLIPBOARD");
        manager_ = Atom("CLIPBOARD_MANAGER");
        targets_ = Atom("TARGETS");
        timestampTarget_ = Atom("TIMESTAMP");
        utf8_ = Atom("UTF8_STRING");
        utf8Mime_ = Atom("text/plain;charset=utf-8");
        textTarget_ = Atom("TEXT");
        plainMime_ = Atom("text/plain");
        window_ = xcb_generate_id(c_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen_->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                            8, static_cast<std::uint32_t>(kWindowName.size()), kWindowName.data());
        xcb_flush(c_);
    }

    bool ManagerRuns() { return Owner(manager_) != XCB_NONE; }

    // Takes the clipboard with a real server time, as selection owners must.
    bool TakeClipboard() {
        since_ = ServerTime();
        xcb_set_selection_owner(c_, window_, clipboard_, since_);
        return Owner(clipboard_) == window_;
    }

    // Answers requests until another program owns the clipboard.
    void Serve() {
        for (;;) {
            Reply<xcb_generic_event_t> event(xcb_wait_for_event(c_), &std::free);
            if (!event) {
                return;  // the display has gone
            }
            const std::uint8_t type = event->response_type & 0x7F;
            if (type == XCB_SELECTION_CLEAR) {
                const auto* clear = reinterpret_cast<xcb_selection_clear_event_t*>(event.get());
                if (clear->selection == clipboard_) {
                    return;
                }
            } else if (type == XCB_SELECTION_REQUEST) {
                Answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()));
            }
        }
    }

  private:
    xcb_atom_t Atom(const char* name) {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c_, cookie, nullptr),
                                             &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    xcb_window_t Owner(xcb_atom_t selection) {
        Reply<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection), nullptr),
            &std::free);
        return reply ? reply->owner : static_cast<xcb_window_t>(XCB_NONE);
    }

    // The time of a property change on our own window.
    xcb_timestamp_t ServerTime() {
        xcb_change_property(c_, XCB_PROP_MODE_APPEND, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            0, nullptr);
        xcb_flush(c_);
        for (;;) {
            Reply<xcb_generic_event_t> event(xcb_wait_for_event(c_), &std::free);
            if (!event) {
                return XCB_CURRENT_TIME;
            }
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                return reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
            }
        }
    }

    void Answer(const xcb_selection_request_event_t& request) {
        // Clients from before ICCCM 2 name no property: the target serves.
        const xcb_atom_t property =
            request.property != XCB_NONE ? request.property : request.target;
        bool answered = false;
        if (request.selection == clipboard_ && request.owner == window_ &&
            (request.time == XCB_CURRENT_TIME || request.time >= since_)) {
            answered = Convert(request.requestor, request.target, property);
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = answered ? property : static_cast<xcb_atom_t>(XCB_NONE);
        xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(c_);
    }

    bool Convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property) {
        const bool ascii = IsAscii(text_);
        if (target == targets_) {
            std::vector<xcb_atom_t> offered = {targets_, timestampTarget_, utf8_, utf8Mime_,
                                               textTarget_};
            if (ascii) {
                offered.push_back(XCB_ATOM_STRING);
                offered.push_back(plainMime_);
            }
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                                static_cast<std::uint32_t>(offered.size()), offered.data());
            return true;
        }
        if (target == timestampTarget_) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER,
                                32, 1, &since_);
            return true;
        }
        xcb_atom_t type = XCB_NONE;
        if (target == utf8_ || target == utf8Mime_ || target == textTarget_) {
            type = target == utf8Mime_ ? utf8Mime_ : utf8_;
        } else if (ascii && (target == XCB_ATOM_STRING || target == plainMime_)) {
            type = target;
        }
        // Only texts that fit one request were accepted.
        if (type == XCB_NONE || text_.size() > MaxTextBytes(c_)) {
            return false;
        }
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                            static_cast<std::uint32_t>(text_.size()), text_.data());
        return true;
    }

    xcb_connection_t* c_;
    xcb_screen_t* screen_;
    std::string text_;
    xcb_window_t window_ = XCB_NONE;
    xcb_timestamp_t since_ = XCB_CURRENT_TIME;
    xcb_atom_t clipboard_ = XCB_NONE;
    xcb_atom_t manager_ = XCB_NONE;
    xcb_atom_t targets_ = XCB_NONE;
    xcb_atom_t timestampTarget_ = XCB_NONE;
    xcb_atom_t utf8_ = XCB_NONE;
    xcb_atom_t utf8Mime_ = XCB_NONE;
    xcb_atom_t textTarget_ = XCB_NONE;
    xcb_atom_t plainMime_ = XCB_NONE;
};

// The caller goes on at once; the background process keeps no terminal and
// no descriptor of the caller's (a test harness waits for their pipes).
bool Detach() {
    const pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child > 0) {
        _exit(kExitKept);  // the connection stays with the child
    }
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (null > STDERR_FILENO) {
            close(null);
        }
    }
    return chdir("/") == 0;
}

}  // namespace

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return kExitFailed;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    // The display's request limit decides how long a text may be.
    std::string text;
    if (screens.rem == 0 || !ReadAnnouncedText(STDIN_FILENO, MaxTextBytes(c), text)) {
        xcb_disconnect(c);
        return kExitFailed;
    }

    Keeper keeper(c, screens.data, std::move(text));
    keeper.Prepare();
    if (keeper.ManagerRuns()) {
        xcb_disconnect(c);
        return kExitManagerRuns;
    }
    if (!keeper.TakeClipboard() || !Detach()) {
        xcb_disconnect(c);
        return kExitFailed;
    }
    keeper.Serve();
    xcb_disconnect(c);
    return kExitKept;
}
