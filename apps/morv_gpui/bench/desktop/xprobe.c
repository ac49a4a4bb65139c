/* What a user sees of a terminal window, timed from outside through the X
 * server alone, so that Morv and its peers are measured the same way.
 *
 *   xprobe learn NAME FILE -- COMMAND...
 *       starts COMMAND, waits for its viewable window titled NAME, and once
 *       the window's pixels have stayed the same for SETTLE_MS writes them
 *       to FILE: the picture of a complete first frame.
 *   xprobe startup NAME FILE -- COMMAND...
 *       starts COMMAND and prints the milliseconds from the start until the
 *       window titled NAME shows exactly the pixels in FILE, then the
 *       processor milliseconds COMMAND took until then (all its threads,
 *       and the children it waited for).
 *   xprobe echo WINDOW COUNT
 *       types COUNT letters into WINDOW (which must have the focus) through
 *       XTest, one at a time once the window is quiet, and prints the
 *       median milliseconds from a key press to the first damage of the
 *       window that changes its pixels, then every sample.
 *
 * Both start modes end COMMAND before they exit. Exit status 1 on a
 * failure or when a wait runs out (60 s for a window or a picture, 5 s for
 * an echo).
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { SETTLE_MS = 1500, QUIET_MS = 200, QUIET_MAX_MS = 3000, WAIT_MS = 60000, ECHO_MS = 5000 };

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void pause_ms(double ms) {
  struct timespec t = {(time_t)(ms / 1e3), (long)((ms - (time_t)(ms / 1e3) * 1e3) * 1e6)};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

static void die(const char* what) {
  fprintf(stderr, "xprobe: %s\n", what);
  exit(1);
}

static int ignore_errors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

/* The viewable window titled `name` anywhere under `w`, or 0. */
static Window find_window(Display* d, Window w, const char* name) {
  char* title = NULL;
  if (XFetchName(d, w, &title) && title) {
    int same = strcmp(title, name) == 0;
    XFree(title);
    XWindowAttributes a;
    if (same && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
  }
  Window root, parent, *children = NULL;
  unsigned int n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i) found = find_window(d, children[i], name);
    if (children) XFree(children);
  }
  return found;
}

struct picture {
  int width, height;
  size_t size;
  unsigned char* pixels; /* rows of 4-byte pixels, top to bottom */
};

/* The window's pixels; 0 when it cannot be read (not yet mapped, gone). */
static int grab(Display* d, Window w, struct picture* out) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return 0;
  XImage* image = XGetImage(d, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
  if (!image) return 0;
  if (image->bits_per_pixel != 32) die("only 32-bit pixels are read");
  size_t size = (size_t)a.width * a.height * 4;
  if (out->size != size) {
    free(out->pixels);
    out->pixels = malloc(size);
    if (!out->pixels) die("out of memory");
    out->size = size;
  }
  out->width = a.width;
  out->height = a.height;
  for (int y = 0; y < a.height; ++y)
    memcpy(out->pixels + (size_t)y * a.width * 4, image->data + (size_t)y * image->bytes_per_line,
           (size_t)a.width * 4);
  XDestroyImage(image);
  return 1;
}

static int same_picture(const struct picture* a, const struct picture* b) {
  return a->width == b->width && a->height == b->height &&
         memcmp(a->pixels, b->pixels, a->size) == 0;
}

/* Whether the window's rectangle differs from `shadow`'s pixels there. */
static int rect_changed(Display* d, Window w, const struct picture* shadow, int x, int y, int rw,
                        int rh) {
  if (x < 0) rw += x, x = 0;
  if (y < 0) rh += y, y = 0;
  if (x + rw > shadow->width) rw = shadow->width - x;
  if (y + rh > shadow->height) rh = shadow->height - y;
  if (rw <= 0 || rh <= 0) return 0;
  XImage* image = XGetImage(d, w, x, y, (unsigned)rw, (unsigned)rh, AllPlanes, ZPixmap);
  if (!image) return 0;
  int changed = 0;
  for (int r = 0; r < rh && !changed; ++r)
    changed = memcmp(image->data + (size_t)r * image->bytes_per_line,
                     shadow->pixels + ((size_t)(y + r) * shadow->width + x) * 4,
                     (size_t)rw * 4) != 0;
  XDestroyImage(image);
  return changed;
}

/* The processor time of `pid` so far, in milliseconds: user and system
 * time of all its threads and of the children it waited for. */
static double cpu_ms(pid_t pid) {
  char path[64], line[4096];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
  FILE* f = fopen(path, "r");
  if (!f) die("cannot read the program's processor time");
  size_t n = fread(line, 1, sizeof line - 1, f);
  fclose(f);
  line[n] = 0;
  /* The fields after the command name, which is in parentheses. */
  const char* after = strrchr(line, ')');
  if (!after) die("unreadable /proc stat");
  unsigned long long ticks[4] = {0};
  if (sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %llu %llu", &ticks[0],
             &ticks[1], &ticks[2], &ticks[3]) != 4)
    die("unreadable /proc stat");
  return (double)(ticks[0] + ticks[1] + ticks[2] + ticks[3]) * 1e3 / (double)sysconf(_SC_CLK_TCK);
}

static pid_t start(char** argv) {
  pid_t pid = fork();
  if (pid < 0) die("fork failed");
  if (pid == 0) {
    setpgid(0, 0);
    execvp(argv[0], argv);
    _exit(127);
  }
  return pid;
}

static void end(pid_t pid) {
  kill(-pid, SIGTERM);
  kill(pid, SIGTERM);
  double deadline = now_ms() + 5000;
  while (waitpid(pid, NULL, WNOHANG) == 0) {
    if (now_ms() > deadline) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, NULL, 0);
      return;
    }
    pause_ms(10);
  }
}

static Window wait_window(Display* d, const char* name, pid_t pid, double t0) {
  for (;;) {
    Window w = find_window(d, DefaultRootWindow(d), name);
    if (w) return w;
    if (waitpid(pid, NULL, WNOHANG) == pid) die("the program exited before its window showed");
    if (now_ms() - t0 > WAIT_MS) {
      end(pid);
      die("no window showed");
    }
    pause_ms(1);
  }
}

static int start_modes(Display* d, int learn, const char* name, const char* file, char** argv) {
  struct picture ref = {0}, now = {0};
  if (!learn) {
    FILE* f = fopen(file, "rb");
    if (!f || fread(&ref.width, sizeof ref.width, 1, f) != 1 ||
        fread(&ref.height, sizeof ref.height, 1, f) != 1)
      die("cannot read the reference picture");
    ref.size = (size_t)ref.width * ref.height * 4;
    ref.pixels = malloc(ref.size);
    if (!ref.pixels || fread(ref.pixels, 1, ref.size, f) != ref.size) die("short reference picture");
    fclose(f);
  }
  const double t0 = now_ms();
  pid_t pid = start(argv);
  Window w = wait_window(d, name, pid, t0);
  double stable_since = 0;
  for (;;) {
    const double t = now_ms();
    if (t - t0 > WAIT_MS) {
      end(pid);
      die(learn ? "the window never settled" : "the window never showed the reference picture");
    }
    if (!grab(d, w, &now)) {
      pause_ms(1);
      continue;
    }
    if (!learn && same_picture(&now, &ref)) {
      printf("%.1f %.0f\n", t - t0, cpu_ms(pid));
      break;
    }
    if (learn) {
      if (ref.pixels && same_picture(&now, &ref)) {
        if (t - stable_since >= SETTLE_MS) {
          FILE* f = fopen(file, "wb");
          if (!f || fwrite(&now.width, sizeof now.width, 1, f) != 1 ||
              fwrite(&now.height, sizeof now.height, 1, f) != 1 ||
              fwrite(now.pixels, 1, now.size, f) != now.size || fclose(f) != 0)
            die("cannot write the reference picture");
          break;
        }
      } else {
        struct picture swap = ref;
        ref = now;
        now = swap;
        stable_since = t;
      }
      pause_ms(20);
    } else {
      pause_ms(1);
    }
  }
  end(pid);
  return 0;
}

static int by_value(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

/* Waits for the next event until `deadline`; 0 when it passed. */
static int next_event(Display* d, XEvent* e, double deadline) {
  while (!XPending(d)) {
    double left = deadline - now_ms();
    if (left <= 0) return 0;
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(d), &fds);
    struct timeval tv = {(time_t)(left / 1e3), (suseconds_t)((left - (time_t)(left / 1e3) * 1e3) * 1e3)};
    select(ConnectionNumber(d) + 1, &fds, NULL, NULL, &tv);
  }
  XNextEvent(d, e);
  return 1;
}

static int echo_mode(Display* d, Window w, int count) {
  int damage_event, damage_error, ev, er, major, minor;
  if (!XDamageQueryExtension(d, &damage_event, &damage_error)) die("no DAMAGE extension");
  if (!XTestQueryExtension(d, &ev, &er, &major, &minor)) die("no XTEST extension");
  XDamageCreate(d, w, XDamageReportRawRectangles);
  XSync(d, False);
  struct picture shadow = {0};
  double* samples = calloc((size_t)count, sizeof *samples);
  int taken = 0;
  for (int i = 0; i < count; ++i) {
    /* Quiet: no damage for QUIET_MS (a blinking cursor may never be). */
    const double quiet_end = now_ms() + QUIET_MAX_MS;
    double last = now_ms();
    XEvent e;
    while (now_ms() - last < QUIET_MS && now_ms() < quiet_end) {
      if (next_event(d, &e, last + QUIET_MS) && e.type == damage_event + XDamageNotify)
        last = now_ms();
    }
    if (!grab(d, w, &shadow)) die("the window cannot be read");
    const KeyCode key = XKeysymToKeycode(d, XK_a + (KeySym)(i % 26));
    const double t0 = now_ms();
    XTestFakeKeyEvent(d, key, True, CurrentTime);
    XTestFakeKeyEvent(d, key, False, CurrentTime);
    XFlush(d);
    int seen = 0;
    while (!seen && next_event(d, &e, t0 + ECHO_MS)) {
      if (e.type != damage_event + XDamageNotify) continue;
      const double t1 = now_ms();
      const XDamageNotifyEvent* n = (const XDamageNotifyEvent*)&e;
      if (rect_changed(d, w, &shadow, n->area.x, n->area.y, n->area.width, n->area.height)) {
        samples[taken++] = t1 - t0;
        seen = 1;
      }
    }
    if (!seen) die("a key was never echoed");
  }
  double* sorted = malloc((size_t)taken * sizeof *sorted);
  memcpy(sorted, samples, (size_t)taken * sizeof *sorted);
  qsort(sorted, (size_t)taken, sizeof *sorted, by_value);
  printf("%.2f", taken % 2 ? sorted[taken / 2] : (sorted[taken / 2 - 1] + sorted[taken / 2]) / 2);
  for (int i = 0; i < taken; ++i) printf(" %.2f", samples[i]);
  printf("\n");
  return 0;
}

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(NULL);
  if (!d) die("cannot open the display");
  XSetErrorHandler(ignore_errors);
  if (argc >= 6 && (strcmp(argv[1], "learn") == 0 || strcmp(argv[1], "startup") == 0) &&
      strcmp(argv[4], "--") == 0)
    return start_modes(d, strcmp(argv[1], "learn") == 0, argv[2], argv[3], argv + 5);
  if (argc == 4 && strcmp(argv[1], "echo") == 0)
    return echo_mode(d, (Window)strtoul(argv[2], NULL, 0), atoi(argv[3]));
  fprintf(stderr,
          "usage: xprobe learn|startup NAME FILE -- COMMAND...\n"
          "       xprobe echo WINDOW COUNT\n");
  return 2;
}
