#pragma once

#include <QIcon>
#include <QPalette>

// The pictures of the toolbar and the record navigator, drawn in the colours of the
// palette they are shown on, so they stay visible on a dark palette as on a light one.
// Where the desktop's icon theme has a picture of the same meaning, that one is used.
enum class Picture {
    First,
    Last,
    NewContact,
    DeleteContact,
    EditContact,
    Post,
    Cancel,
    NewBook,
    OpenBook,
    SaveBook,
    Find
};

// The theme's icon name of a picture (empty when the theme has none of that meaning).
QString PictureThemeName(Picture picture);
// The picture drawn in the palette's colours, at the usual toolbar sizes.
QIcon DrawnPicture(Picture picture, const QPalette &palette);
// The theme's picture when the desktop has one, else the drawn one.
QIcon ToolPicture(Picture picture, const QPalette &palette);
