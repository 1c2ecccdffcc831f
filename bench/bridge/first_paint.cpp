// Times a program from its start to the first paint of its page: polls one pixel of the X
// screen until it shows the page's dark background (the bare screen is black, GTK's and WebKit's
// blank surfaces are light).
//
//   first_paint <x> <y> <program> [args...]    prints milliseconds, or fails after 20 s

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: first_paint <x> <y> <program> [args...]\n");
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_paint: cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);

    auto sample = [&] {
        XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long pixel = image ? XGetPixel(image, 0, 0) : 0;
        if (image) XDestroyImage(image);
        return pixel;
    };
    // A window left over from an earlier run would count as this one's paint.
    for (int i = 0; sample() != 0; ++i) {
        if (i == 5000) {
            std::fprintf(stderr, "first_paint: the screen is not clear at %d,%d\n", x, y);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
        std::perror("first_paint: spawn");
        return 1;
    }
    int status = 1;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        const unsigned long pixel = sample();
        const unsigned r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
        if (pixel != 0 && r < 64 && g < 64 && b < 64) {
            const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
            std::printf("%.1f\n", ms.count());
            status = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (status != 0) std::fprintf(stderr, "first_paint: no paint within 20 s\n");
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(display);
    return status;
}
