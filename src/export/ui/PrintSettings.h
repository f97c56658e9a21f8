#pragma once

#include "platform/FontSpec.h"

#include <QString>
#include <QStringList>

// The grid printer's settings (the component PrintDBGrid): fixed in the main window,
// except the footer texts, which the print command sets each time.
struct TPrintSettings
{
    bool fitToPageWidth = true;
    bool colour = true;

    // Centimetres from the paper's edges.
    double marginLeft = 2.0;
    double marginRight = 1.3;
    double marginTop = 1.2;
    double marginBottom = 1.2;

    // Each text may have several lines; macros ("&[Page]", "&[Pages]", the dates) are
    // expanded when a page is drawn.
    QStringList headerLeft, headerCentre, headerRight;
    FontSpec headerFont{QStringLiteral("Tahoma"), -11};
    bool headerLine = false;

    QStringList footerLeft;
    QStringList footerCentre{QStringLiteral("Page &[Page] of &[Pages]")};
    QStringList footerRight;
    FontSpec footerFont{QStringLiteral("Arial Narrow"), -11};
    bool footerLine = true;

    QString jobName = QStringLiteral("Tabular information");

    // Font heights above are pixels at this resolution.
    static constexpr int kFontPixelsPerInch = 96;
};
