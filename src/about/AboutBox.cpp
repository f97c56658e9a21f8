/*
 * Builds a fixed-size about dialog of two sunken panels. The upper panel holds the picture,
 * product name, a clickable edition name, the version line and a notice. The lower panel holds the
 * maker's web address and the default OK button. The version and window title are filled in on
 * each showing, and the dialog is then centred over its parent. Clicks on the edition name and the
 * address arrive in eventFilter().
 */
#include "about/AboutBox.h"

#include "platform/Shell.h"
#include "platform/VersionInfo.h"
#include "settings/Settings.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

namespace {

// The maker's colour for the edition name and the link: red 67, green 137, blue 161.
const QColor kLinkColor(67, 137, 161);

// Makes a sunken one-pixel panel frame at a fixed geometry; the parent takes ownership, so the
// dialog deletes it along with itself.
QFrame *bevelPanel(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setLineWidth(1);
    panel->setGeometry(geometry);
    return panel;
}

} // namespace

TAboutBox::TAboutBox(TSettings &settings, QWidget *parent) : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("AboutBox"));
    setFixedSize(384, 226);
    QFont formFont(QStringLiteral("Arial Narrow"));
    formFont.setPixelSize(16);
    setFont(formFont);

    m_panel = bevelPanel(this, QStringLiteral("pAbout"), QRect(8, 8, 369, 161));

    m_icon = new QLabel(m_panel);
    m_icon->setObjectName(QStringLiteral("ProgramIcon"));
    m_icon->setGeometry(8, 8, 64, 64);
    // A picture file that cannot be loaded gives a null pixmap, and the label then stays empty.
    m_icon->setPixmap(QPixmap(m_settings.Files.graphicsFile(QStringLiteral("phonebookpro.gif"))));

    m_product = new QLabel(QString::fromLatin1(kProductName), m_panel);
    m_product->setObjectName(QStringLiteral("ProductName"));
    m_product->move(88, 16);
    m_product->adjustSize();

    m_edition = new QLabel(QStringLiteral("Pro"), m_panel);
    m_edition->setObjectName(QStringLiteral("lblVersion"));
    QFont bold = formFont;
    bold.setBold(true);
    m_edition->setFont(bold);
    m_edition->setCursor(Qt::PointingHandCursor);
    m_edition->setStyleSheet(QStringLiteral("color: %1").arg(kLinkColor.name()));
    // The edition sits at x 285 unless the product name reaches further: a product label ending at
    // x 300 puts it at 306, while one ending at 200 leaves it at 285.
    m_edition->move(std::max(285, m_product->geometry().right() + 6), 16);
    m_edition->adjustSize();
    // Watching the label routes its mouse releases to eventFilter(), which turns them into the
    // help command.
    m_edition->installEventFilter(this);

    m_version = new QLabel(m_panel);
    m_version->setObjectName(QStringLiteral("Version"));
    m_version->setGeometry(88, 40, 270, 20);

    m_notice = new QLabel(m_panel);
    m_notice->setObjectName(QStringLiteral("lblNotice"));
    m_notice->setGeometry(8, 80, 351, 72);
    m_notice->setWordWrap(true);
    m_notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_notice->setText(QStringLiteral("Copyright \u00A9 Quorvel Software. A phone book for your contacts, their phones, "
                                     "addresses, e-mail and web addresses, kept in groups in a single book file."));

    m_buttons = bevelPanel(this, QStringLiteral("pButtons"), QRect(8, 176, 369, 41));

    m_link = new QLabel(QString::fromLatin1(kMakerAddress), m_buttons);
    m_link->setObjectName(QStringLiteral("lblLink"));
    QFont linkFont(QStringLiteral("Arial Narrow"));
    linkFont.setPixelSize(13);
    linkFont.setUnderline(true);
    m_link->setFont(linkFont);
    m_link->setStyleSheet(QStringLiteral("color: %1").arg(kLinkColor.name()));
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->move(16, 12);
    m_link->adjustSize();
    m_link->installEventFilter(this);

    m_ok = new QPushButton(QStringLiteral("OK"), m_buttons);
    m_ok->setObjectName(QStringLiteral("OKButton"));
    m_ok->setGeometry(284, 8, 75, 25);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::showEvent(QShowEvent *event)
{
    VersionFormat = QStringLiteral("Version %0:d.%1:d.%2:d build %3:d");
    m_version->setText(GetProgramVersionText());
    setWindowTitle(m_settings.Language.Text(QStringLiteral("AboutBoxCaptionP1")) + QLatin1Char(' ')
                   + QString::fromLatin1(kProductName));
    // With the parent's centre at (500, 400) and this rect's centre at (191, 112), the dialog
    // moves to (309, 288); without a parent it stays where it is.
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TAboutBox::keyPressEvent(QKeyEvent *event)
{
    // All three keys press OK, so the dialog always ends by accept(); other keys keep QDialog's
    // handling.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_ok->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Only left-button releases count. With no help callback set, a click on the edition name
        // falls through to the default handling. Returning true keeps the event from the label.
        if (watched == m_edition && runHelpContents) {
            runHelpContents();
            return true;
        }
        if (watched == m_link) {
            OpenWebAddress(m_link->text());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
