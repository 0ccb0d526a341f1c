#pragma once

#include <QByteArray>
#include <QMargins>
#include <QRect>
#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// Where the window manager tells no frame beforehand: once it has framed a
// top-level X11 window that the app is about to show with its inside at
// `inside`, placed as if its frame were `assumed`, the window is moved at
// once so that its frame stands centred where the assumed one would have:
// the place a window centred over the screen or its owner has with its real
// frame. Each window is followed on a thread of its own, with a connection
// of its own to the display, without waiting for the application's main
// thread, which a busy machine may keep from hearing of the frame for a
// second or more while the window shows in the wrong place.
//
// No thread outlives the follower: end() (and the destructor) wakes every
// follow still waiting and waits until its thread has finished, so that a
// quit soon after a window opened never leaves a thread running on while
// the program's own clean-up destroys what it uses. Its operations are
// called from one thread (the app's main thread).
class FrameFollower
{
public:
    // On the display named `displayName` ($DISPLAY when empty).
    explicit FrameFollower(const QString& displayName = {});
    ~FrameFollower();
    FrameFollower(const FrameFollower&) = delete;
    FrameFollower& operator=(const FrameFollower&) = delete;

    // Follows `window` until the window manager frames it, it is destroyed,
    // or `timeoutMs` have passed. Called again before the window is framed,
    // the latest place counts. Nothing where the frame is already set (the
    // window was shown before), and nothing once the follower has ended.
    void recentreWhenFramed(
        unsigned long window, const QMargins& assumed, const QRect& inside, int timeoutMs = 10000);

    // Ends every follow at once and returns when each thread has finished;
    // none starts after. How many were still waiting for their frame.
    int end();

    // How many windows are followed at this moment.
    int following() const;

private:
    struct Placement
    {
        QMargins assumed;
        QRect inside;
    };
    struct Follow
    {
        unsigned long window = 0;
        void* display = nullptr;
        unsigned long extents = 0;
        int timeoutMs = 0;
        std::thread thread;
        std::atomic<bool> done = false;
    };

    // On the follow's own thread.
    void run(Follow& follow);
    void followFrame(Follow& follow);
    Placement placementOf(unsigned long window);
    void forget(unsigned long window);
    // Joins the threads of follows that have finished by themselves.
    void reapFinished();

    const QByteArray m_displayName;
    // Readable once the follower ends: wakes every follow's wait.
    int m_wake = -1;
    bool m_ended = false;
    mutable std::mutex m_mutex;
    std::map<unsigned long, Placement> m_placements;
    std::vector<std::unique_ptr<Follow>> m_follows;
};

} // namespace platform
