/* Waits for the X server to map a top-level window of the given name and prints when it did:
 * the time (CLOCK_REALTIME, nanoseconds since the epoch) and the window's id in hex. It listens
 * to the root window's children from before it prints "ready", so no map after that is missed.
 * With no window manager, as under the bench's Xvfb, a program's window is a child of the root.
 *
 *   map_watch NAME
 */
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: map_watch NAME\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "map_watch: cannot open the display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify)
            continue;
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        char* name = NULL;
        int named = XFetchName(display, event.xmap.window, &name) && name != NULL &&
            strcmp(name, argv[1]) == 0;
        if (name != NULL)
            XFree(name);
        if (named) {
            printf("%lld 0x%lx\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec,
                   (unsigned long)event.xmap.window);
            return 0;
        }
    }
}
