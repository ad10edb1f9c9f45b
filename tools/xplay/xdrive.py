#!/usr/bin/env python3
"""Real X input for the game on an X server (Xvfb), through the XTest extension.

Commands, run in order (coordinates are the root window's, the game's window at 0,0):
  move X Y | click X Y | down X Y | up X Y | key NAME (an X keysym: Escape, Return, a ...)
  type TEXT | wait SECONDS | shot FILE (a screenshot of the screen, by ImageMagick's import)
  stamp LABEL (prints LABEL and the monotonic clock, for timing against the game's log)
  mark LABEL WAVE (prints LABEL and how many seconds the wave recording WAVE holds by now: its time of that moment)
  close (asks the game's window to close, as a window manager's close button does: WM_DELETE_WINDOW)
  waitexit PID (waits for the process to end, zombie or gone, and prints the seconds since the last input)
  film SECONDS PREFIX (grabs the screen as fast as it can for SECONDS: PREFIX-<ms>.ppm, ms since the start)
  blur (another window of this program's own comes up in the screen's corner and takes the input focus, as when
        the player turns to another program on a desktop; it goes when this program ends)
  focus (the game's window takes the input focus back, as when the player clicks it on a desktop)
  waitcolor X Y RRGGBB TOLERANCE SECONDS (waits until the pixel at X,Y is that colour, each channel within
        TOLERANCE, for SECONDS at most; prints how long it waited, or stops with an error when it did not come)
e.g.  DISPLAY=:77 tools/xplay/xdrive.py click 512 400 wait 1 shot /tmp/a.png
"""
import ctypes
import os
import subprocess
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
for name, args in (("XTestFakeMotionEvent", [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]),
                   ("XTestFakeButtonEvent", [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]),
                   ("XTestFakeKeyEvent", [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong])):
    getattr(xtst, name).argtypes = args



class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XDestroyImage = None
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("xdrive: can't open the display " + os.environ.get("DISPLAY", "(unset)"))


last_input = time.monotonic()


def flush():
    global last_input
    last_input = time.monotonic()
    x11.XSync(display, 0)


def move(x, y):
    xtst.XTestFakeMotionEvent(display, -1, int(x), int(y), 0)
    flush()


def button(down):
    xtst.XTestFakeButtonEvent(display, 1, 1 if down else 0, 0)
    flush()


def key(name, shift=False):
    sym = x11.XStringToKeysym(name.encode())
    code = x11.XKeysymToKeycode(display, sym)
    if not code:
        sys.exit("xdrive: no key for " + name)
    shift_code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(b"Shift_L"))
    if shift:
        xtst.XTestFakeKeyEvent(display, shift_code, 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 1, 0)
    flush()
    time.sleep(0.05)
    xtst.XTestFakeKeyEvent(display, code, 0, 0)
    if shift:
        xtst.XTestFakeKeyEvent(display, shift_code, 0, 0)
    flush()
    time.sleep(0.05)


def grab(path):
    """Writes the screen (1024x768 from the corner) as a binary PPM."""
    image = x11.XGetImage(display, x11.XDefaultRootWindow(display), 0, 0, 1024, 768, 0xFFFFFFFF, 2)
    if not image:
        return
    img = image.contents
    raw = ctypes.string_at(img.data, img.bytes_per_line * img.height)
    rgb = bytearray(img.width * img.height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
    with open(path, "wb") as out:
        out.write(b"P6 %d %d 255\n" % (img.width, img.height))
        out.write(rgb)
    ctypes.CDLL("libc.so.6").free(ctypes.c_void_p(img.data))


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def close_window():
    """Sends WM_DELETE_WINDOW to every named top-level window (the game's is the only one)."""
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    protocols = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    delete = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    root, parent, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
    children = ctypes.POINTER(ctypes.c_ulong)()
    x11.XQueryTree(display, x11.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
                   ctypes.byref(children), ctypes.byref(count))
    for k in range(count.value):
        name = ctypes.c_char_p()
        if x11.XFetchName(display, children[k], ctypes.byref(name)) and name.value:
            event = XClientMessageEvent(type=33, window=children[k], message_type=protocols, format=32)
            event.data[0] = delete
            x11.XSendEvent(display, children[k], 0, 0, ctypes.byref(event))
    flush()


def top_windows():
    """The named top-level windows: (window, name)."""
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    root, parent, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
    children = ctypes.POINTER(ctypes.c_ulong)()
    x11.XQueryTree(display, x11.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
                   ctypes.byref(children), ctypes.byref(count))
    found = []
    for k in range(count.value):
        name = ctypes.c_char_p()
        if x11.XFetchName(display, children[k], ctypes.byref(name)) and name.value:
            found.append((children[k], name.value))
    return found


OTHER_NAME = b"xdrive: another program"
other_window = None


def blur():
    """Maps a small window of this program's own and gives it the input focus."""
    global other_window
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x11.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
    x11.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    if other_window is None:
        other_window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 0, 728, 160, 40, 1, 0,
                                               0x808080)
        x11.XStoreName(display, other_window, OTHER_NAME)
    x11.XMapRaised(display, other_window)
    x11.XSync(display, 0)
    time.sleep(0.05)
    x11.XSetInputFocus(display, other_window, 2, 0)  # RevertToParent, CurrentTime
    flush()


def focus():
    """Gives the input focus to the game's window (the other named top-level one) and takes ours away."""
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x11.XUnmapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    games = [w for w, name in top_windows() if name != OTHER_NAME]
    if not games:
        sys.exit("xdrive: no game window to give the focus to")
    x11.XSetInputFocus(display, games[0], 2, 0)
    if other_window is not None:
        x11.XUnmapWindow(display, other_window)
    flush()


def pixel(x, y):
    image = x11.XGetImage(display, x11.XDefaultRootWindow(display), x, y, 1, 1, 0xFFFFFFFF, 2)
    if not image:
        return (0, 0, 0)
    raw = ctypes.string_at(image.contents.data, 4)
    ctypes.CDLL("libc.so.6").free(ctypes.c_void_p(image.contents.data))
    return (raw[2], raw[1], raw[0])


def wait_color(x, y, rgb, tolerance, seconds):
    want = (int(rgb[0:2], 16), int(rgb[2:4], 16), int(rgb[4:6], 16))
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        got = pixel(x, y)
        if all(abs(a - b) <= tolerance for a, b in zip(got, want)):
            print("waitcolor %d %d %s came after %.1f s" % (x, y, rgb, time.monotonic() - start), flush=True)
            return
        time.sleep(0.1)
    sys.exit("xdrive: waitcolor %d %d %s did not come in %.0f s: %02x%02x%02x" % ((x, y, rgb, seconds) + pixel(x, y)))


def recorded_seconds(path):
    """The length of what OpenAL Soft's wave writer has written to PATH so far (float samples)."""
    import struct
    with open(path, "rb") as f:
        head = f.read(4096)
    fmt = head.find(b"fmt ")
    data = head.find(b"data")
    if fmt < 0 or data < 0:
        return 0.0
    channels, rate = struct.unpack("<HI", head[fmt + 10:fmt + 16])
    bits = struct.unpack("<H", head[fmt + 22:fmt + 24])[0]
    return (os.path.getsize(path) - data - 8) / (rate * channels * bits // 8)


def main(argv):
    i = 0
    while i < len(argv):
        command = argv[i]
        if command in ("move", "click", "down", "up"):
            x, y = argv[i + 1], argv[i + 2]
            i += 3
            move(x, y)
            if command == "click":
                time.sleep(0.05)
                button(True)
                time.sleep(0.08)
                button(False)
            elif command == "down":
                button(True)
            elif command == "up":
                button(False)
            time.sleep(0.05)
        elif command == "key":
            key(argv[i + 1])
            i += 2
        elif command == "type":
            for ch in argv[i + 1]:
                if ch == " ":
                    key("space")
                else:
                    key(ch, shift=ch.isupper())
            i += 2
        elif command == "wait":
            time.sleep(float(argv[i + 1]))
            i += 2
        elif command == "shot":
            subprocess.run(["import", "-window", "root", argv[i + 1]], check=True)
            i += 2
        elif command == "film":
            start = time.monotonic()
            while time.monotonic() - start < float(argv[i + 1]):
                grab("%s-%05d.ppm" % (argv[i + 2], int((time.monotonic() - start) * 1000)))
            i += 3
        elif command == "close":
            close_window()
            i += 1
        elif command == "waitexit":
            stat = "/proc/%s/stat" % argv[i + 1]
            while True:
                try:
                    with open(stat) as f:
                        if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                            break
                except OSError:
                    break
                time.sleep(0.002)
            print("ended %.3f s after the last input" % (time.monotonic() - last_input), flush=True)
            i += 2
        elif command == "blur":
            blur()
            i += 1
        elif command == "focus":
            focus()
            i += 1
        elif command == "waitcolor":
            wait_color(int(argv[i + 1]), int(argv[i + 2]), argv[i + 3], int(argv[i + 4]), float(argv[i + 5]))
            i += 6
        elif command == "mark":
            print("%s at %.2f s of the recording" % (argv[i + 1], recorded_seconds(argv[i + 2])), flush=True)
            i += 3
        elif command == "stamp":
            print(f"{argv[i + 1]} {time.monotonic():.3f}", flush=True)
            i += 2
        else:
            sys.exit("xdrive: unknown command " + command)


if __name__ == "__main__":
    main(sys.argv[1:])
