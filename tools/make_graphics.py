#!/usr/bin/python3
"""Makes the program's pictures from the GNOME Adwaita icon theme.

Writes into data/graphics/:
  sources/*.png               the pictures of the eight picture lists, one PNG each,
                              at the size of their list
  sources/picture-lists.txt   which picture goes to which index of which list; the
                              build packs the lists into graphics/*.res from it
  *.gif                       the pictures of the contact form and of the about box

Needs the Debian packages adwaita-icon-theme and python3-pil at development time
only: the results are committed, the build does not run this script.
Run it from anywhere: /usr/bin/python3 tools/make_graphics.py
"""

import os
import sys

from PIL import Image

THEME = "/usr/share/icons/Adwaita"
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "graphics")
SOURCES = os.path.join(ROOT, "sources")

# The tree's pictures (0 group, 1 selected group) and the grid's title pictures
# (2 phone, 3 address, 4 e-mail, 5 web) share the 16 and 32 pixel lists.
TREE_AND_TITLES = ["folder", "folder-open", "call-start", "go-home", "mail-unread", "web-browser"]

# The command pictures of the 24 pixel list, by index; None leaves an index no command
# uses transparent.
COMMANDS = {
    1: "application-exit",            # FileExit
    2: "document-new",                # FileNew
    3: "document-open",               # FileOpen
    4: "document-save",               # FileSave
    5: "edit-copy",                   # GridCopy
    6: "document-print",              # FilePrint
    7: "edit-delete",                 # GroupsDelete, GridDelete
    8: "edit-select-all",             # GridSelectAll
    9: "document-save-as",            # GridSaveAs
    10: "help-about",                 # HelpAbout
    11: "help-browser",               # HelpContents
    12: "insert-text",                # GroupsRename
    13: "folder-new",                 # GroupsAddNew
    14: "list-remove",                # GroupsCollapseAll
    15: "list-add",                   # GroupsExpandAll
    16: "contact-new",                # GridNewAbonent
    17: "accessories-text-editor",    # GridEditAbonent
    18: "edit-paste",                 # GridPaste
    19: "preferences-system-network", # ToolsAddSMSGate
    20: "network-cellular-connected", # ToolsSendSMS
    22: "edit-find",                  # SearchFind
    23: "go-next",                    # SearchFindNext
    24: "system-search",              # SearchFindIncremental
    25: "preferences-system",         # OptionsAdditional
    32: "edit-find-replace",          # SearchReplace
}

# The contact form's sub-grid titles: 0 phones, 1 addresses, 2 e-mails, 3 web.
FORM_TITLES = ["call-start", "go-home", "mail-unread", "web-browser"]

# The four active-flag columns: picture 0 active, picture 1 inactive.
FLAG_LISTS = [("ilPhones", "call-start"), ("ilAddress", "go-home"), ("ilE_mail", "mail-unread"),
              ("ilWeb", "web-browser")]

# The contact form's pictures, with their size at 100 per cent.
FORM_PICTURES = [("imgLogo", "x-office-address-book", 48), ("imgSubscriber", "avatar-default", 48),
                 ("imgPhone", "call-start", 32), ("imgAddress", "go-home", 32),
                 ("imgEmail", "mail-unread", 32), ("imgWeb", "web-browser", 32),
                 ("imgICQ", "user-available", 32)]

# Colour of the dialogs behind the GIF pictures, whose transparency is one bit.
FORM_BACKGROUND = (0xEF, 0xEF, 0xEF)


def theme_file(name, size):
    for sub in ("places", "legacy", "mimetypes", "status", "devices", "apps", "actions"):
        path = os.path.join(THEME, "%dx%d" % (size, size), sub, name + ".png")
        if os.path.exists(path):
            return path
    return None


def icon(name, size):
    """The theme's picture at that size, scaled down from the 48 pixel one when the
    theme has none of that size."""
    path = theme_file(name, size)
    if path:
        return Image.open(path).convert("RGBA")
    for source in (48, 24):
        path = theme_file(name, source)
        if path and source >= size:
            return Image.open(path).convert("RGBA").resize((size, size), Image.LANCZOS)
    sys.exit("no picture %s for %d pixels" % (name, size))


def inactive(image):
    """A flat grey, faded copy: the same shape, clearly switched off."""
    grey = image.convert("LA").convert("RGBA")
    pixels = grey.load()
    for y in range(grey.height):
        for x in range(grey.width):
            r, g, b, a = pixels[x, y]
            v = 112 + r // 2
            pixels[x, y] = (v, v, v, a * 55 // 100)
    return grey


def save_png(image, name):
    path = os.path.join(SOURCES, name)
    image.save(path, "PNG", optimize=True)
    return name


def save_gif(image, name):
    """Puts the half-transparent edges onto the dialog colour and keeps one-bit
    transparency for the rest."""
    rgba = image.convert("RGBA")
    background = Image.new("RGBA", rgba.size, FORM_BACKGROUND + (255,))
    flat = Image.alpha_composite(background, rgba).convert("RGB")
    paletted = flat.quantize(colors=255, method=Image.MEDIANCUT, dither=Image.NONE)
    palette = paletted.getpalette()[: 255 * 3]
    palette += list(FORM_BACKGROUND)
    paletted.putpalette(palette)
    alpha = rgba.getchannel("A").load()
    px = paletted.load()
    for y in range(rgba.height):
        for x in range(rgba.width):
            if alpha[x, y] < 128:
                px[x, y] = 255
    paletted.save(os.path.join(ROOT, name), "GIF", transparency=255, optimize=False)


def main():
    os.makedirs(SOURCES, exist_ok=True)
    for old in os.listdir(SOURCES):
        if old.endswith(".png"):
            os.remove(os.path.join(SOURCES, old))

    lines = ["# The picture lists the build packs into graphics/<list>.res.",
             "# list  size  one PNG per picture index, in index order (files of this folder)"]

    for list_name, size in (("ilImages16", 16), ("ilImages32", 32)):
        files = [save_png(icon(n, size), "%s-%d.png" % (n, size)) for n in TREE_AND_TITLES]
        lines.append(" ".join([list_name, str(size)] + files))

    blank = save_png(Image.new("RGBA", (24, 24), (0, 0, 0, 0)), "blank-24.png")
    files = []
    for index in range(max(COMMANDS) + 1):
        name = COMMANDS.get(index)
        files.append(save_png(icon(name, 24), "%s-24.png" % name) if name else blank)
    lines.insert(3, " ".join(["ilImages24", "24"] + files))

    for list_name, name in FLAG_LISTS:
        active = icon(name, 32)
        files = [save_png(active, "%s-32.png" % name), save_png(inactive(active), "%s-inactive-32.png" % name)]
        lines.append(" ".join([list_name, "32"] + files))

    files = [save_png(icon(n, 20), "%s-20.png" % n) for n in FORM_TITLES]
    lines.append(" ".join(["ilImages20", "20"] + files))

    with open(os.path.join(SOURCES, "picture-lists.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")

    for component, name, size in FORM_PICTURES:
        save_gif(icon(name, size), "%s100.gif" % component)
        small = icon(name, 48).resize((size * 4 // 5, size * 4 // 5), Image.LANCZOS)
        save_gif(small, "%s80.gif" % component)

    # The about box: the address book with the phone in front of its corner.
    product = Image.new("RGBA", (64, 64), (0, 0, 0, 0))
    product.alpha_composite(icon("x-office-address-book", 48), (2, 2))
    product.alpha_composite(icon("call-start", 48).resize((32, 32), Image.LANCZOS), (31, 31))
    save_gif(product, "phonebookpro.gif")


if __name__ == "__main__":
    main()
