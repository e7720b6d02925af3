/* Times the main window from outside, as a user meets it: sends one X input event
 * through XTEST (a key, or a click at a point of the window) and reports, in ms, how
 * long the window kept drawing afterwards (the last XDAMAGE report before a quiet
 * spell that begins once it has drawn; at most 5 s). "wait" sends nothing and prints the wall-clock time (ms) of the last drawing.
 *   cc -O2 -o xidle xidle.c -lX11 -lXdamage -lXtst
 * XIDLE_IGNORE="x,y,w,h[;x,y,w,h...]": drawing inside those rectangles of the window is not counted.
 *   xidle <window> key <keysym> [quiet-ms] | xidle <window> click <x> <y> [quiet-ms] | xidle <window> wait [quiet-ms]
 * "appear" is for a start: started before the program, it watches every new top-level window
 * from its creation, takes the first whose title holds <name> as the window, and prints the
 * wall-clock time (ms) of that window's last drawing before a quiet spell:
 *   xidle <name> appear [quiet-ms]
 */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static int titled(Display* d, Window w, const char* name)
{
    char* title = NULL;
    int found = XFetchName(d, w, &title) && title && strstr(title, name);
    if (title)
        XFree(title);
    return found;
}

/* Windows are watched from their creation, so that no drawing before the window is known
 * by its title is missed; only the titled window's drawing counts. */
static int appear(Display* d, const char* name, int quiet)
{
    int ev, er;
    if (!XDamageQueryExtension(d, &ev, &er))
        return 3;
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    printf("ready\n");
    fflush(stdout);
    Window main_window = 0;
    double last = -1;
    const double give_up = now_ms() + 60000;
    int fd = ConnectionNumber(d);
    while (now_ms() < give_up) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(d)) {
                XSelectInput(d, e.xcreatewindow.window, PropertyChangeMask);
                XDamageCreate(d, e.xcreatewindow.window, XDamageReportRawRectangles);
            } else if (!main_window && (e.type == MapNotify || e.type == PropertyNotify)) {
                Window w = e.type == MapNotify ? e.xmap.window : e.xproperty.window;
                if (titled(d, w, name))
                    main_window = w;
            } else if (e.type == ev + XDamageNotify && main_window &&
                       ((XDamageNotifyEvent*)&e)->drawable == main_window) {
                last = now_ms();
            }
        }
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        struct timeval tv = {quiet / 1000, (quiet % 1000) * 1000};
        if (select(fd + 1, &set, NULL, NULL, &tv) == 0 && last > 0)
            break;
    }
    printf("%.1f\n", last);
    return last > 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    Display* d = XOpenDisplay(NULL);
    if (!d)
        return 2;
    if (strcmp(argv[2], "appear") == 0)
        return appear(d, argv[1], argc > 3 ? atoi(argv[3]) : 300);
    Window w = (Window)strtoul(argv[1], NULL, 0);
    int ev, er;
    if (!XDamageQueryExtension(d, &ev, &er))
        return 3;
    XDamageCreate(d, w, XDamageReportRawRectangles);
    XSync(d, False);
    while (XPending(d)) { /* the whole window is reported once as the watch begins */
        XEvent e;
        XNextEvent(d, &e);
    }
    int quiet = 300, argq = 3;
    /* XIDLE_IGNORE="x,y,w,h[;x,y,w,h...]" */
    int ign[8][4] = {{0}}, nign = 0;
    for (const char* p = getenv("XIDLE_IGNORE"); p && *p && nign < 8;) {
        if (sscanf(p, "%d,%d,%d,%d", &ign[nign][0], &ign[nign][1], &ign[nign][2], &ign[nign][3]) == 4)
            ++nign;
        p = strchr(p, ';');
        if (p)
            ++p;
    }
    double t0 = now_ms();
    if (strcmp(argv[2], "key") == 0 && argc > 3) {
        KeyCode k = XKeysymToKeycode(d, XStringToKeysym(argv[3]));
        t0 = now_ms();
        XTestFakeKeyEvent(d, k, True, 0);
        XTestFakeKeyEvent(d, k, False, 0);
        argq = 4;
    } else if (strcmp(argv[2], "click") == 0 && argc > 4) {
        Window child;
        int rx, ry;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), atoi(argv[3]), atoi(argv[4]), &rx, &ry, &child);
        XTestFakeMotionEvent(d, -1, rx, ry, 0);
        XSync(d, False);
        t0 = now_ms();
        XTestFakeButtonEvent(d, 1, True, 0);
        XTestFakeButtonEvent(d, 1, False, 0);
        argq = 5;
    }
    if (argc > argq)
        quiet = atoi(argv[argq]);
    XFlush(d);
    double last = -1;
    int fd = ConnectionNumber(d);
    const double give_up = t0 + 5000; /* something that keeps drawing (an animation) */
    while (now_ms() < give_up) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            /* Drawing inside the ignored rectangle (the search box: its own text, the
             * cursor's blink, the clear button's fade) is not the window's answer. */
            if (e.type == ev + XDamageNotify) {
                const XRectangle* a = &((XDamageNotifyEvent*)&e)->area;
                int inside = 0;
                for (int i = 0; i < nign && !inside; ++i)
                    inside = a->x >= ign[i][0] && a->y >= ign[i][1] && a->x + a->width <= ign[i][0] + ign[i][2] &&
                             a->y + a->height <= ign[i][1] + ign[i][3];
                if (!inside)
                    last = now_ms();
            }
        }
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        struct timeval tv = {quiet / 1000, (quiet % 1000) * 1000};
        /* The quiet spell counts once the window has drawn after the event: a window
         * that is busy before it draws anything is still working. */
        if (select(fd + 1, &set, NULL, NULL, &tv) == 0 && (last > 0 || strcmp(argv[2], "wait") == 0))
            break;
    }
    if (strcmp(argv[2], "wait") == 0)
        printf("%.1f\n", last > 0 ? last : t0);
    else
        printf("%.1f\n", last > 0 ? last - t0 : 0.0);
    return 0;
}
