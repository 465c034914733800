"""How readable a control is, told from its pixels: WCAG's contrast ratio between the colour
that fills a box and the colour of the text drawn in it."""

from collections import Counter


def luminance(pixel):
    """The relative luminance of an (r, g, b) pixel of 8-bit channels."""

    def channel(value):
        c = value / 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4

    red, green, blue = pixel
    return 0.2126 * channel(red) + 0.7152 * channel(green) + 0.0722 * channel(blue)


def contrast(a, b):
    """The contrast ratio of two pixels, from 1 to 21."""
    light, dark = sorted((luminance(a), luminance(b)), reverse=True)
    return (light + 0.05) / (dark + 0.05)


def text_contrast(rows, left, top, right, bottom):
    """(box, text, ratio) of the area [left, right) x [top, bottom) of `rows` (rows of (r, g, b)):
    the box is the area's commonest colour, the text the colour that stands out most from it.
    The cores of a glyph's strokes are drawn in the full text colour, their edges blended with
    the box, so the strongest pixel is the text's own."""
    area = [pixel for row in rows[top:bottom] for pixel in row[left:right]]
    if not area:
        raise ValueError(f"empty area {left},{top} to {right},{bottom}")
    box = Counter(area).most_common(1)[0][0]
    text = max(area, key=lambda pixel: contrast(pixel, box))
    return box, text, contrast(box, text)
