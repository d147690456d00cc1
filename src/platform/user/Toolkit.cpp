// Start and end of the toolkit on the user-interface thread, posted tasks, and running what
// is pending.
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "ToolkitSetup.h"
#include "Painting.h"
#include "HandleTable.h"
#include "Window.h"
#include "gdi/SoftwareDc.h"
#include "user/Toolkit.h"

namespace {

// The toolkit's application object; the program's own loops run nested, so it has no main
// loop of its own.
class UserApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

std::mutex g_assertLock;
ToolkitAssertHook g_assertHook;  // guarded by g_assertLock

// A failed toolkit assertion never stops the operator with a dialog of the toolkit's own: it
// goes to the hook, or to standard error, and the program goes on.
void onToolkitAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
    ToolkitAssertHook hook;
    {
        std::lock_guard lock(g_assertLock);
        hook = g_assertHook;
    }
    const std::string where =
        file.utf8_string() + "(" + std::to_string(line) + ") in " + func.utf8_string();
    const std::string what = cond.utf8_string() + (msg.empty() ? "" : ": " + msg.utf8_string());
    if (hook) {
        hook(where.c_str(), what.c_str());
        return;
    }
    std::fprintf(stderr, "toolkit assertion failed: %s: %s\n", where.c_str(), what.c_str());
    std::fflush(stderr);
}

// What the program calls itself on standard error: the last part of its path.
const char* programName(int argc, char** argv) {
    if (argc < 1 || !argv || !argv[0] || !*argv[0])
        return "program";
    const char* slash = std::strrchr(argv[0], '/');
    return slash ? slash + 1 : argv[0];
}

// The program's name as it gave it (userSetApplicationName); user-interface thread.
std::string g_appName;

std::thread::id g_uiThread;
bool g_started = false;

std::mutex g_taskLock;
std::deque<std::function<void()>> g_tasks;  // guarded by g_taskLock
bool g_drainQueued = false;                 // guarded by g_taskLock

void drainTasks() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(g_taskLock);
        batch.swap(g_tasks);
        g_drainQueued = false;
    }
    // A task may run a modal loop; tasks posted meanwhile wake the loop again since the
    // mark is already cleared.
    for (auto& task : batch)
        task();
    user::collectDestroyed();
}

}  // namespace

ToolkitAssertHook userSetToolkitAssertHook(ToolkitAssertHook hook) {
    std::lock_guard lock(g_assertLock);
    std::swap(g_assertHook, hook);
    return hook;
}

void userSetApplicationName(const char* name) {
    g_appName = name ? name : "";
}

namespace user {

const char* applicationName() {
    return g_appName.empty() ? "program" : g_appName.c_str();
}

}  // namespace user

BOOL userIsUiThread() {
    return g_started && std::this_thread::get_id() == g_uiThread ? TRUE : FALSE;
}

BOOL userInitialize(int argc, char** argv) {
    if (g_started)
        return TRUE;
    wxSetAssertHandler(onToolkitAssert);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "%s: no display: DISPLAY is not set, the windows cannot be shown\n",
                     programName(argc, argv));
        return FALSE;
    }
    // Screenshots and window moves go through X11.
    setenv("GDK_BACKEND", "x11", 0);
    // Without a session bus the accessibility bridge has nothing to reach; left on, it would
    // launch a bus daemon of its own at every start.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus)
        setenv("NO_AT_BRIDGE", "1", 0);
    if (g_appName.empty())
        g_appName = programName(argc, argv);
    // The toolkit takes its application name from the first argument.
    static std::string name;
    name = g_appName;
    static char* fallback[] = {name.data(), nullptr};
    int wxArgc = argc > 0 && argv ? argc : 1;
    char** wxArgv = argc > 0 && argv ? argv : fallback;
    wxApp::SetInstance(new UserApp);
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "%s: no display: cannot open display \"%s\"\n",
                     programName(argc, argv), display);
        wxEntryCleanup();
        return FALSE;
    }
    g_uiThread = std::this_thread::get_id();
    g_started = true;
    user::applyCompactStyle();
    user::installMessageBoxIcons();
    user::installWindowDcProvider();
    if (GdkDisplay* display = gdk_display_get_default()) {
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        if (!monitor)
            monitor = gdk_display_get_monitor(display, 0);
        GdkRectangle r{};
        if (monitor)
            gdk_monitor_get_geometry(monitor, &r);
        if (r.width > 0 && r.height > 0)
            gdiSetScreenSize(r.width, r.height);
    }
    return TRUE;
}

void userTerminate() {
    if (!g_started)
        return;
    // Top-level windows first; their controls go with them.
    for (HWND wnd : user::allWindows())
        if (user::Window* w = user::lookupWindow(wnd); w && !w->parentDialog())
            DestroyWindow(wnd);
    userProcessPending();
    {
        std::lock_guard lock(g_taskLock);
        g_tasks.clear();
    }
    wxEntryCleanup();
    g_started = false;
}

void userPost(std::function<void()> task) {
    bool wake = false;
    {
        std::lock_guard lock(g_taskLock);
        g_tasks.push_back(std::move(task));
        wake = !g_drainQueued;
        g_drainQueued = true;
    }
    if (wake && wxTheApp)
        wxTheApp->CallAfter([] { drainTasks(); });  // thread-safe: queued as an event
}

void userProcessPending() {
    if (!userIsUiThread())
        return;
    GdkDisplay* display = gdk_display_get_default();
    // Bounded, so that a source that is always ready cannot hang the caller.
    for (int round = 0; round < 200; ++round) {
        bool busy = false;
        if (display && round == 0)
            gdk_display_sync(display);  // the server's replies to what was asked so far
        for (int n = 0; n < 1000 && g_main_context_pending(nullptr); ++n) {
            g_main_context_iteration(nullptr, FALSE);
            busy = true;
        }
        if (wxTheApp && wxTheApp->HasPendingEvents()) {
            wxTheApp->ProcessPendingEvents();
            busy = true;
        }
        {
            std::lock_guard lock(g_taskLock);
            busy = busy || !g_tasks.empty();
        }
        if (busy)
            drainTasks();
        user::runRepaints();
        if (wxTheApp)
            wxTheApp->ProcessIdle();
        user::collectDestroyed();
        if (!busy)
            break;
    }
}
