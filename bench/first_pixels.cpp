// Starts a program and reports when its first star-blue pixels reach the X server's screen.
// Usage: bench_first_pixels MIN_PIXELS TIMEOUT_MS PROGRAM [ARGS...]
// Prints "pid N", then "visible MS" (or "timeout MS"), then keeps the program running until its
// own standard input closes, and ends the program it started.
// With "-" for the program it starts nothing: it prints "ready", and on each line read counts the
// blue pixels on screen then, and reports when MIN_PIXELS more than that are on screen (a window of
// a program already running, opened by whoever wrote the line).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The star's body and the bare window's square are strongly blue; the desktop behind is grey.
static long blue_pixels(XImage* img) {
    long n = 0;
    for (int y = 0; y < img->height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(img->data + y * img->bytes_per_line);
        for (int x = 0; x < img->width; ++x) {
            unsigned long p = img->bits_per_pixel == 32 ? *reinterpret_cast<const uint32_t*>(row + 4 * x)
                                                        : XGetPixel(img, x, y);
            int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            if (b > 170 && b - r > 90 && g > 80) ++n;
        }
    }
    return n;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s MIN_PIXELS TIMEOUT_MS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    long need = std::atol(argv[1]);
    double timeout = std::atof(argv[2]);
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return 2;
    Window root = DefaultRootWindow(dpy);
    XWindowAttributes attr{};
    XGetWindowAttributes(dpy, root, &attr);

    if (argv[3][0] == '-' && !argv[3][1]) {
        std::printf("ready\n");
        std::fflush(stdout);
        char line[64];
        while (fgets(line, sizeof line, stdin)) {
            double t0 = now_ms();
            long base = -1, n = 0;
            double seen = -1;
            while (now_ms() - t0 < timeout) {
                if (XImage* img = XGetImage(dpy, root, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap)) {
                    n = blue_pixels(img);
                    XDestroyImage(img);
                    if (base < 0) base = n;
                    else if (n >= base + need) {
                        seen = now_ms() - t0;
                        break;
                    }
                }
                usleep(2000);
            }
            if (seen >= 0) std::printf("visible %.1f\n", seen);
            else std::printf("timeout %.1f\n", now_ms() - t0);
            std::fflush(stdout);
        }
        XCloseDisplay(dpy);
        return 0;
    }
    double t0 = now_ms();
    pid_t child = fork();
    if (child == 0) {
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    std::printf("pid %d\n", int(child));
    std::fflush(stdout);
    double seen = -1;
    while (now_ms() - t0 < timeout) {
        if (XImage* img = XGetImage(dpy, root, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap)) {
            long n = blue_pixels(img);
            XDestroyImage(img);
            if (n >= need) {
                seen = now_ms() - t0;
                break;
            }
        }
        if (waitpid(child, nullptr, WNOHANG) == child) break;
        usleep(2000);
    }
    if (seen >= 0) std::printf("visible %.1f\n", seen);
    else std::printf("timeout %.1f\n", now_ms() - t0);
    std::fflush(stdout);
    char buf[64];
    while (read(0, buf, sizeof buf) > 0) {}
    kill(child, SIGTERM);
    for (int i = 0; i < 300 && waitpid(child, nullptr, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(child, nullptr, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    XCloseDisplay(dpy);
    return 0;
}
