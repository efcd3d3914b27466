"""A calendar page of the kind the wallpaper shows, drawn with Pillow: the reference of
CalendarPageBench.

The photograph is decoded with draft (libjpeg's scaled decode at the smallest eighth that still covers
the box), cut to the box's proportions and reduced with Lanczos; it gets a white frame and a blurred
shadow; a bold title is centred above a month grid of 6 x 7 cells with lines, shaded weekends, the day
numbers (Sundays in red), two holidays whose names are shrunk until they fit their cell, and today's
cell highlighted. Lengths are those of the sample calendar at 96 pixels per inch.

Serve mode (the benchmark's peer, one process for the whole run): reads lines "W H" on standard
input, draws one page per line and answers "ok" (or "error: ...") on standard output.
Peak mode: python3 pillow_page.py --peak W H PHOTO REGULAR BOLD prints how far one page grows the
process's high-water mark above its resident set before the page (MB).
"""

import resource
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

PIXELS_PER_CM = 96 / 2.54
FRAME_CM, SHADOW_DISTANCE_CM, SHADOW_BLUR_CM = 0.4, 0.3, 0.2
DAYS = 31
FIRST_WEEKDAY = 3  # January 2026 starts on a Thursday (Monday = 0)
TODAY = 15
HOLIDAYS = {1: "Neujahr", 6: "Heilige Drei Könige"}


def box(w, h, left, top, right, bottom):
    return round(left * w), round(top * h), round(right * w), round(bottom * h)


def picture(page, photo_path, area):
    left, top, right, bottom = area
    frame = max(1, round(FRAME_CM * PIXELS_PER_CM))
    inner_w, inner_h = right - left - 2 * frame, bottom - top - 2 * frame
    with Image.open(photo_path) as im:
        im.draft("RGB", (inner_w, inner_h))
        im = im.convert("RGB")
    # Fill the box: cut the photograph to the box's proportions around its centre.
    scale = max(inner_w / im.width, inner_h / im.height)
    cw, ch = inner_w / scale, inner_h / scale
    cx, cy = (im.width - cw) / 2, (im.height - ch) / 2
    im = im.resize((inner_w, inner_h), Image.LANCZOS, box=(cx, cy, cx + cw, cy + ch))
    framed = Image.new("RGB", (inner_w + 2 * frame, inner_h + 2 * frame), (255, 255, 255))
    framed.paste(im, (frame, frame))

    distance = round(SHADOW_DISTANCE_CM * PIXELS_PER_CM)
    blur = round(SHADOW_BLUR_CM * PIXELS_PER_CM)
    mask = Image.new("L", (framed.width + 4 * blur, framed.height + 4 * blur), 0)
    mask.paste(160, (2 * blur, 2 * blur, 2 * blur + framed.width, 2 * blur + framed.height))
    mask = mask.filter(ImageFilter.GaussianBlur(blur))
    page.paste((0, 0, 0), (left + distance - 2 * blur, top + distance - 2 * blur), mask)
    page.paste(framed, (left, top))


def fitted_lines(draw, text, width, height, regular, start_size):
    """The text broken between words at the largest size from start_size down whose lines fit."""
    for size in range(start_size, 5, -1):
        font = regular.font_variant(size=size)
        lines, line = [], ""
        for word in text.split():
            candidate = word if not line else line + " " + word
            if draw.textlength(candidate, font=font) <= width:
                line = candidate
            else:
                if line:
                    lines.append(line)
                line = word
        lines.append(line)
        line_height = sum(font.getmetrics())
        if all(draw.textlength(l, font=font) <= width for l in lines) and line_height * len(lines) <= height:
            return font, lines, line_height
    return regular.font_variant(size=6), [text], 6


def grid(page, draw, area, regular, bold):
    left, top, right, bottom = area
    cw, ch = (right - left) / 7, (bottom - top) / 6
    day_font = regular.font_variant(size=round(16 * 96 / 72))
    for row in range(6):
        for col in range(7):
            x0, y0 = round(left + col * cw), round(top + row * ch)
            x1, y1 = round(left + (col + 1) * cw), round(top + (row + 1) * ch)
            day = row * 7 + col - FIRST_WEEKDAY + 1
            fill = (255, 255, 255)
            if col >= 5:
                fill = (230, 230, 230)
            if day in HOLIDAYS:
                fill = (200, 220, 250)
            draw.rectangle((x0, y0, x1, y1), fill=fill, outline=(0, 0, 0))
            if not 1 <= day <= DAYS:
                continue
            colour = (192, 57, 43) if col == 6 or day in HOLIDAYS else (0, 0, 0)
            draw.text((x0 + 3, y0 + 1), str(day), font=day_font, fill=colour)
            if day in HOLIDAYS:
                head = sum(day_font.getmetrics()) + 2
                font, lines, line_height = fitted_lines(draw, HOLIDAYS[day], x1 - x0 - 4, y1 - y0 - head, regular,
                                                        round(8 * 96 / 72))
                for i, line in enumerate(lines):
                    draw.text((x0 + 2, y0 + head + i * line_height), line, font=font, fill=(0, 0, 128))
            if day == TODAY:
                draw.rectangle((x0 + 1, y0 + 1, x1 - 1, y1 - 1), outline=(192, 57, 43), width=2)
                highlight = Image.new("RGBA", (x1 - x0 - 3, y1 - y0 - 3), (255, 200, 60, 96))
                page.paste(highlight, (x0 + 2, y0 + 2), highlight)


def draw_page(w, h, photo_path, regular_path, bold_path):
    page = Image.new("RGB", (w, h), (255, 255, 255))
    draw = ImageDraw.Draw(page)
    regular = ImageFont.truetype(regular_path, 12)
    bold = ImageFont.truetype(bold_path, round(36 * 96 / 72))
    picture(page, photo_path, box(w, h, 0.04, 0.06, 0.60, 0.94))
    tl, tt, tr, tb = box(w, h, 0.64, 0.06, 0.96, 0.20)
    draw.text(((tl + tr) / 2, (tt + tb) / 2), "Januar 2026", font=bold, fill=(40, 60, 80), anchor="mm")
    grid(page, draw, box(w, h, 0.64, 0.24, 0.96, 0.94), regular, bold)
    return page


def resident_mb():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * resource.getpagesize() / 1e6


def main():
    if len(sys.argv) == 7 and sys.argv[1] == "--peak":
        w, h = int(sys.argv[2]), int(sys.argv[3])
        before = resident_mb()
        draw_page(w, h, *sys.argv[4:7])
        print("%.1f" % (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024 / 1e6 - before))
        return
    photo, regular, bold = sys.argv[1:4]
    for line in sys.stdin:
        try:
            w, h = (int(v) for v in line.split())
            draw_page(w, h, photo, regular, bold)
            print("ok", flush=True)
        except Exception as e:  # the benchmark reports it and stops measuring the peer
            print("error: %s" % e, flush=True)


if __name__ == "__main__":
    main()
