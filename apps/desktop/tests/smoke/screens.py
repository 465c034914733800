"""What the desktop window shows, told from its pixels: the sign-in form, the signed-in frame."""

from Xlib import X

SIDEBAR = {(8, 22, 37), (238, 243, 248)}  # the frame's sidebar, night and day


def green(pixel):
    """A pixel of the brand green (#18bd66 to #0c8c46): buttons, focus borders."""
    red, green_, blue = pixel
    return green_ > red + 60 and green_ > blue + 30


def sign_in_button(display, window):
    """The left end (x, y) of the sign-in button's top row, or None while the form is not drawn:
    of the screens before signing in, only that button is a green band 300 px wide. Every 4th
    row and every 10th pixel are looked at, so that a poll stays quick."""
    x, y, width, height = display.geometry(window)
    data = display.connection.screen().root.get_image(x, y, width, height, X.ZPixmap,
                                                      0xFFFFFFFF).data
    for row in range(0, height, 4):
        run = 0
        for column in range(0, width, 10):
            offset = (row * width + column) * 4
            run = run + 1 if green((data[offset + 2], data[offset + 1], data[offset])) else 0
            if run == 30:
                return column - 290, row
    return None


def framed(display, window):
    """True once the signed-in frame shows: the sidebar's own colour down its left margin."""
    return all(display.pixel(window, 4, y) in SIDEBAR for y in range(150, 900, 150))


def light(pixel):
    """A pixel of a light surface, such as the toolkit's own window grey."""
    return sum(pixel) > 3 * 160
