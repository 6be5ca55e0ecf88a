#!/usr/bin/python3
"""Real XTest key presses on demand, so a benchmark times from the press itself rather than from
starting a tool. Reads lines of "+"-joined key names (alt+space, Return) from standard input,
optionally followed by a screen row "X Y WIDTH"; presses and releases the keys and prints the
wall-clock millisecond at which the press was flushed to the X server, then, with a row, the
millisecond at which most of that row's pixels had changed on the screen (0 after 5 s)."""
import ctypes
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]


class XImage(ctypes.Structure):  # the leading fields of Xlib's XImage
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")
NAMES = {"alt": "Alt_L", "shift": "Shift_L", "ctrl": "Control_L", "super": "Super_L"}


def codes(chord):
    out = []
    for name in chord.split("+"):
        sym = x11.XStringToKeysym(NAMES.get(name.lower(), name).encode())
        if not sym:
            raise ValueError(name)
        out.append(x11.XKeysymToKeycode(display, sym))
    return out


root = x11.XDefaultRootWindow(display)


def row(x, y, width):
    img = x11.XGetImage(display, root, x, y, width, 1, 0xFFFFFFFF, 2)  # ZPixmap
    if not img:
        return b""
    data = ctypes.string_at(img.contents.data, img.contents.bytes_per_line)
    x11.XFree(img.contents.data)
    x11.XFree(img)
    return data


def changed(before, now):
    pixels = len(before) // 4
    return sum(before[i * 4:i * 4 + 3] != now[i * 4:i * 4 + 3] for i in range(pixels)) > pixels // 2


print("ready", flush=True)
for line in sys.stdin:
    words = line.split()
    keys = codes(words[0])
    spot = [int(w) for w in words[1:4]] if len(words) >= 4 else None
    before = row(*spot) if spot else b""
    for k in keys:
        xtst.XTestFakeKeyEvent(display, k, 1, 0)
    x11.XFlush(display)
    pressed = time.time() * 1000
    for k in reversed(keys):
        xtst.XTestFakeKeyEvent(display, k, 0, 0)
    x11.XFlush(display)
    print(f"{pressed:.1f}", flush=True)
    if spot:
        seen = 0.0
        while time.time() * 1000 - pressed < 5000:
            if changed(before, row(*spot)):
                seen = time.time() * 1000
                break
        print(f"{seen:.1f}", flush=True)
