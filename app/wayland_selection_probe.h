#pragma once

#include <memory>

namespace tembrix {

// Tells whether a Wayland compositor took the program's last clipboard write.
// Qt answers a read-back from its own copy of the data, so a write that the
// compositor refused (one that came without a recent user input, or from a
// window without the keyboard focus) would look as if it had worked. The
// probe watches the clipboard on the program's own connection, through a data
// device and an event queue of its own: the compositor announces an accepted
// write to the focused window as a selection with data, while a refused one
// brings no announcement, or an empty selection when the program's previous
// content was withdrawn with it.
class WaylandSelectionProbe {
  public:
    // Nothing when the program does not run on Wayland, or when the
    // compositor offers no seat or no clipboard.
    static std::unique_ptr<WaylandSelectionProbe> Create();

    ~WaylandSelectionProbe();
    WaylandSelectionProbe(const WaylandSelectionProbe&) = delete;
    WaylandSelectionProbe& operator=(const WaylandSelectionProbe&) = delete;

    // Before a write: lets the compositor answer everything asked so far and
    // forgets its announcements.
    void BeforeWrite();
    // After the write: waits until the compositor has handled it; true when
    // its last announcement since BeforeWrite was a selection with data.
    bool WriteTaken();

    struct Connection;

  private:
    explicit WaylandSelectionProbe(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> connection_;
};

}  // namespace tembrix
