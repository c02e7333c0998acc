/* The least an analog clock of this kind can do on X11, as a yardstick for the
 * benches: the dial in a 640x480 buffer of colour numbers, shown 4:3 letterboxed and
 * scaled nearest-neighbour. Once a second one ppoll on the X connection, the
 * marker's old and new boxes (the hands' once a minute) painted again, scaled into
 * a 128 KB band buffer and sent with XPutImage, then XFlush; it never waits for the
 * server. Events are read only when the connection is readable.
 *
 * Usage: minimal-clock [-geometry WxH]   (the window is named "minimal-clock")
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <math.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { SW = 640, SH = 480, CX = 300, CY = 239, BAND = 128 * 1024 / 4 };

static const uint32_t colours[16] = {0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa,
                                     0xaa5500, 0xaaaaaa, 0x555555, 0x5555ff, 0x55ff55, 0x55ffff,
                                     0xff5555, 0xff55ff, 0xffff55, 0xffffff};

static uint8_t dial[SW * SH];   /* the dial alone */
static uint8_t base[SW * SH];   /* the dial and the hands */
static uint8_t shown[SW * SH];  /* base and the marker */
static uint32_t band[BAND];
static int win_w, win_h, ax, ay, aw, ah;
static int *col_of, *row_of;  /* the screen column (row) under each window column (row) of the area */

typedef struct { int x0, y0, x1, y1; } Box; /* inclusive; empty when x1 < x0 */

static void grow(Box *b, int x, int y) {
  if (b->x1 < b->x0) { *b = (Box){x, y, x, y}; return; }
  if (x < b->x0) b->x0 = x;
  if (x > b->x1) b->x1 = x;
  if (y < b->y0) b->y0 = y;
  if (y > b->y1) b->y1 = y;
}

static void put(uint8_t *buf, Box *b, int x, int y, uint8_t c) {
  if (x < 0 || y < 0 || x >= SW || y >= SH) return;
  buf[y * SW + x] = c;
  if (b) grow(b, x, y);
}

static void line(uint8_t *buf, Box *b, int x0, int y0, int x1, int y1, uint8_t c) {
  int dx = abs(x1 - x0), dy = -abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, e = dx + dy;
  for (;;) {
    put(buf, b, x0, y0, c);
    if (x0 == x1 && y0 == y1) return;
    int e2 = 2 * e;
    if (e2 >= dy) { e += dy; x0 += sx; }
    if (e2 <= dx) { e += dx; y0 += sy; }
  }
}

/* An arc of radius r from degree a to degree a + n (0 at 3 o'clock, counter-clockwise). */
static void arc(uint8_t *buf, Box *b, int r, int a, int n, uint8_t c) {
  for (int i = 0; i < n; ++i) {
    double t0 = (a + i) * M_PI / 180, t1 = (a + i + 1) * M_PI / 180;
    line(buf, b, CX + (int)(r * cos(t0)), CY - (int)(r * sin(t0)), CX + (int)(r * cos(t1)),
         CY - (int)(r * sin(t1)), c);
  }
}

static void draw_dial(void) {
  for (int r = 199; r <= 201; ++r) arc(dial, NULL, r, 0, 360, 8);
  line(dial, NULL, 300, 50, 300, 80, 7);
  line(dial, NULL, 300, 400, 300, 430, 7);
  line(dial, NULL, 110, 239, 140, 239, 7);
  line(dial, NULL, 460, 239, 490, 239, 7);
  line(dial, NULL, 490, 410, 630, 410, 8);
  line(dial, NULL, 630, 410, 630, 450, 8);
  line(dial, NULL, 630, 450, 490, 450, 8);
  line(dial, NULL, 490, 450, 490, 410, 8);
}

/* The hands into base: the old ones' box from the dial again, the new ones over it. */
static void draw_hands(const struct tm *t, Box *box) {
  static Box old = {0, 0, -1, -1};
  for (int y = old.y0; y <= old.y1; ++y) memcpy(base + y * SW + old.x0, dial + y * SW + old.x0, old.x1 - old.x0 + 1);
  *box = old;
  Box now = {0, 0, -1, -1};
  int m = 90 - 6 * t->tm_min, h = 90 - (30 * (t->tm_hour % 12) + t->tm_min / 2);
  for (int r = 1; r <= 165; ++r) arc(base, &now, r, m, 1, 7);
  for (int r = 1; r <= 130; ++r) arc(base, &now, r, h - 2, 4, 7);
  if (now.x1 >= now.x0) { grow(box, now.x0, now.y0); grow(box, now.x1, now.y1); }
  old = now;
}

static void place(void) {
  int w = win_w, h = win_h;
  if (w * 3 >= h * 4) w = (4 * h + 1) / 3; else h = (3 * w + 2) / 4;
  ax = (win_w - w) / 2; ay = (win_h - h) / 2; aw = w; ah = h;
  free(col_of); free(row_of);
  col_of = malloc(sizeof(int) * aw);
  row_of = malloc(sizeof(int) * ah);
  for (int x = 0; x < aw; ++x) col_of[x] = (int)((int64_t)x * SW / aw);
  for (int y = 0; y < ah; ++y) row_of[y] = (int)((int64_t)y * SH / ah);
}

static Display *d;
static Window w;
static GC gc;
static XImage *image;

/* Window pixels x0..x1, y0..y1 (inclusive, within the area) in bands. */
static void send(int x0, int y0, int x1, int y1) {
  int bw = x1 - x0 + 1, rows = BAND / bw;
  for (int y = y0; y <= y1; y += rows) {
    int n = y + rows - 1 > y1 ? y1 - y + 1 : rows;
    for (int j = 0; j < n; ++j) {
      const uint8_t *src = shown + row_of[y + j - ay] * SW;
      uint32_t *out = band + j * bw;
      for (int x = x0; x <= x1; ++x) out[x - x0] = colours[src[col_of[x - ax]]];
    }
    image->width = bw;
    image->height = n;
    image->bytes_per_line = bw * 4;
    XPutImage(d, w, gc, image, 0, 0, x0, y, bw, n);
  }
}

/* The window pixels that show screen box b. */
static void send_box(Box b) {
  if (b.x1 < b.x0) return;
  int x0 = ax + (int)(((int64_t)b.x0 * aw + SW - 1) / SW), x1 = ax + (int)(((int64_t)(b.x1 + 1) * aw - 1) / SW);
  int y0 = ay + (int)(((int64_t)b.y0 * ah + SH - 1) / SH), y1 = ay + (int)(((int64_t)(b.y1 + 1) * ah - 1) / SH);
  if (x1 >= x0 && y1 >= y0) send(x0, y0, x1, y1);
}

static void send_all(void) {
  XSetForeground(d, gc, 0);
  XFillRectangle(d, w, gc, 0, 0, win_w, win_h);
  send(ax, ay, ax + aw - 1, ay + ah - 1);
}

int main(int argc, char **argv) {
  win_w = 640; win_h = 480;
  if (argc == 3 && strcmp(argv[1], "-geometry") == 0) sscanf(argv[2], "%dx%d", &win_w, &win_h);
  d = XOpenDisplay(NULL);
  if (!d) { fprintf(stderr, "minimal-clock: no display\n"); return 1; }
  w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, win_w, win_h, 0, 0, 0);
  XStoreName(d, w, "minimal-clock");
  XSelectInput(d, w, ExposureMask | StructureNotifyMask);
  XMapWindow(d, w);
  gc = XCreateGC(d, w, 0, NULL);
  image = XCreateImage(d, DefaultVisual(d, DefaultScreen(d)), DefaultDepth(d, DefaultScreen(d)), ZPixmap, 0,
                       (char *)band, 1, 1, 32, 4);
  place();
  draw_dial();
  time_t now = time(NULL);
  struct tm t;
  localtime_r(&now, &t);
  Box hands, marker = {0, 0, -1, -1};
  memcpy(base, dial, sizeof dial);
  draw_hands(&t, &hands);
  int minute = t.tm_min;
  memcpy(shown, base, sizeof base);
  struct pollfd fd = {ConnectionNumber(d), POLLIN, 0};
  for (;;) {
    /* The marker: the old one's box from base, the new one over it. */
    for (int y = marker.y0; y <= marker.y1; ++y)
      memcpy(shown + y * SW + marker.x0, base + y * SW + marker.x0, marker.x1 - marker.x0 + 1);
    Box old = marker;
    if (t.tm_min != minute) {
      draw_hands(&t, &hands);
      for (int y = hands.y0; y <= hands.y1; ++y)
        memcpy(shown + y * SW + hands.x0, base + y * SW + hands.x0, hands.x1 - hands.x0 + 1);
      minute = t.tm_min;
    } else {
      hands = (Box){0, 0, -1, -1};
    }
    marker = (Box){0, 0, -1, -1};
    for (int r = 197; r <= 203; ++r) arc(shown, &marker, r, 90 - 6 * t.tm_sec - 2, 2, 4);
    send_box(hands);
    send_box(old);
    send_box(marker);
    XFlush(d);

    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct timespec left = {0, 1000000000L - ts.tv_nsec};
    for (;;) {
      if (ppoll(&fd, 1, &left, NULL) <= 0) break;
      int all = 0;
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == Expose) all = 1;
        if (e.type == ConfigureNotify && (e.xconfigure.width != win_w || e.xconfigure.height != win_h)) {
          win_w = e.xconfigure.width;
          win_h = e.xconfigure.height;
          place();
          all = 1;
        }
      }
      if (all) {
        send_all();
        XFlush(d);
      }
      clock_gettime(CLOCK_REALTIME, &ts);
      if (ts.tv_nsec > 999000000L) break;
      left = (struct timespec){0, 1000000000L - ts.tv_nsec};
    }
    now = time(NULL);
    if (ts.tv_nsec > 999000000L) ++now;  /* woke a moment early */
    localtime_r(&now, &t);
  }
}
