"""An Xvfb display for the desktop program's smoke tests: start it, find a window by title,
save a screenshot as PNG, click and type as a person would (XTEST) and close a window as its
close button would (WM_DELETE_WINDOW)."""

import os
import struct
import subprocess
import threading
import time
import zlib

from Xlib import X, XK, Xatom, display, error, protocol
from Xlib.ext import xtest


class VirtualDisplay:
    """Xvfb on a free display number, without a window manager."""

    def __init__(self, width=1600, height=1000):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            number = announced.readline().strip()
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"
        self.connection = display.Display(self.name)

    def close(self):
        self.connection.close()
        self.process.terminate()
        self.process.wait(timeout=10)

    def _title(self, window):
        try:
            name = window.get_full_property(self.connection.intern_atom("_NET_WM_NAME"),
                                            self.connection.intern_atom("UTF8_STRING"))
            if name is not None:
                return name.value.decode("utf-8", "replace")
            return window.get_wm_name()
        except error.XError:
            return None

    def find_window(self, title):
        """The mapped top-level window titled `title`, or None."""
        root = self.connection.screen().root
        for window in root.query_tree().children:
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
            except error.XError:
                continue
            if self._title(window) == title:
                return window
        return None

    def wait_for_window(self, title, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            window = self.find_window(title)
            if window is not None:
                return window
            time.sleep(0.05)
        return None

    def geometry(self, window):
        geometry = window.get_geometry()
        return geometry.x, geometry.y, geometry.width, geometry.height

    def pixels(self, window):
        """The window's pixels as rows of (r, g, b)."""
        return self.screen_pixels(*self.geometry(window))

    def screen_pixels(self, x, y, width, height):
        """The screen's pixels in the given rectangle as rows of (r, g, b)."""
        image = self.connection.screen().root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        data = image.data
        rows = []
        for row in range(height):
            line = data[row * width * 4:(row + 1) * width * 4]
            rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, len(line), 4)])
        return rows

    def pixel(self, window, px, py):
        x, y, _, _ = self.geometry(window)
        image = self.connection.screen().root.get_image(x + px, y + py, 1, 1, X.ZPixmap,
                                                        0xFFFFFFFF)
        blue, green, red = image.data[0], image.data[1], image.data[2]
        return red, green, blue

    def screenshot(self, window, path):
        rows = self.pixels(window)
        height, width = len(rows), len(rows[0])
        raw = b"".join(b"\x00" + bytes(channel for pixel in row for channel in pixel)
                       for row in rows)

        def chunk(kind, payload):
            return (struct.pack(">I", len(payload)) + kind + payload +
                    struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
            out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            out.write(chunk(b"IEND", b""))
        return rows

    def click(self, window, px, py):
        """Gives the window the keyboard, as a window manager does on a click, and clicks at
        (px, py) of it."""
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        x, y, _, _ = self.geometry(window)
        xtest.fake_input(self.connection, X.MotionNotify, x=x + px, y=y + py)
        xtest.fake_input(self.connection, X.ButtonPress, 1)
        xtest.fake_input(self.connection, X.ButtonRelease, 1)
        self.connection.sync()

    def press(self, key):
        """Presses and releases one key, named as an X keysym ("Tab", "Return", "a")."""
        keycode = self.connection.keysym_to_keycode(XK.string_to_keysym(key))
        if keycode == 0:
            raise ValueError(f"no key for {key!r}")
        xtest.fake_input(self.connection, X.KeyPress, keycode)
        xtest.fake_input(self.connection, X.KeyRelease, keycode)
        self.connection.sync()

    def type_text(self, text):
        """Types lower-case letters and digits."""
        for character in text:
            self.press(character)

    def close_window(self, window):
        """Sends WM_DELETE_WINDOW, as a window manager does for the close button."""
        protocols = self.connection.intern_atom("WM_PROTOCOLS")
        delete = self.connection.intern_atom("WM_DELETE_WINDOW")
        message = protocol.event.ClientMessage(window=window, client_type=protocols,
                                               data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        self.connection.flush()


class ScreenRecorder:
    """Takes a picture of the whole screen every 0.15 s on a connection of its own, as a
    recorded session does, until stopped."""

    def __init__(self, display_name, interval=0.15):
        self.connection = display.Display(display_name)
        self.interval = interval
        self.taken = 0
        self._stopped = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        root = self.connection.screen().root
        geometry = root.get_geometry()
        while not self._stopped.wait(self.interval):
            root.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
            self.taken += 1

    def stop(self):
        self._stopped.set()
        self._thread.join()
        self.connection.close()
