/*
 * A page widget with a title and hint, buttons for a new and an opened book, and the list of
 * recent books. The buttons run the window's FileNew and FileOpen commands. Each list item carries
 * its index in the window's recent list, and activating it opens that entry. translate fills the
 * texts from the language, and every show rebuilds the list, so it follows the recent list without
 * needing a signal.
 */
#include "app/shell/EmptyState.h"

#include "app/shell/MainWindow.h"
#include "app/shell/Pictures.h"
#include "app/shell/StatusInfo.h"
#include "settings/RecentList.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

EmptyState::EmptyState(MainWindow &window, QWidget *parent) : QWidget(parent), w(window)
{
    setObjectName(QStringLiteral("EmptyState"));
    m_title = new QLabel(this);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    // The title is made a third larger. A font is sized either in pixels or in points, and the
    // unused size reads -1, so whichever is positive is scaled; 12 pt becomes 16 pt.
    if (titleFont.pixelSize() > 0)
        titleFont.setPixelSize(titleFont.pixelSize() * 4 / 3);
    else
        titleFont.setPointSizeF(titleFont.pointSizeF() * 4 / 3);
    m_title->setFont(titleFont);
    m_hint = new QLabel(this);
    m_hint->setWordWrap(true);
    m_new = new QPushButton(this);
    m_new->setObjectName(QStringLiteral("btnEmptyNew"));
    m_new->setIcon(ToolPicture(Picture::NewBook, palette()));
    m_open = new QPushButton(this);
    m_open->setObjectName(QStringLiteral("btnEmptyOpen"));
    m_open->setIcon(ToolPicture(Picture::OpenBook, palette()));
    m_recentTitle = new QLabel(this);
    m_recent = new QListWidget(this);
    m_recent->setObjectName(QStringLiteral("lstRecentBooks"));
    // The list is capped at 200 pixels, so a long recent list scrolls instead of pushing the block
    // down.
    m_recent->setMaximumHeight(200);
    m_recentTitle->setBuddy(m_recent);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_new);
    buttons->addWidget(m_open);
    buttons->addStretch(1);

    auto *column = new QVBoxLayout;
    column->addWidget(m_title);
    column->addWidget(m_hint);
    column->addSpacing(12);
    column->addLayout(buttons);
    column->addSpacing(18);
    column->addWidget(m_recentTitle);
    column->addWidget(m_recent);

    // The block sits a little above the middle of the area, as wide as a reading line.
    auto *outer = new QHBoxLayout(this);
    outer->addStretch(1);
    auto *middle = new QVBoxLayout;
    middle->addStretch(2);
    middle->addLayout(column);
    middle->addStretch(3);
    outer->addLayout(middle, 6);
    outer->addStretch(1);

    connect(m_new, &QPushButton::clicked, this, [this] { w.run(CommandId::FileNew); });
    connect(m_open, &QPushButton::clicked, this, [this] { w.run(CommandId::FileOpen); });
    // The item stores its recent-list index, not its row. Hidden entries are skipped, so rows and
    // indexes can differ.
    connect(m_recent, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { openRecent(item->data(Qt::UserRole).toInt()); });
    setTabOrder(m_new, m_open);
    setTabOrder(m_open, m_recent);
}

void EmptyState::translate()
{
    const TLanguage &lang = w.settings().Language;
    m_title->setText(lang.Text(QStringLiteral("EmptyStateTitle")));
    m_hint->setText(lang.Text(QStringLiteral("EmptyStateHint")));
    m_new->setText(lang.Text(QStringLiteral("EmptyStateNew")));
    m_open->setText(lang.Text(QStringLiteral("EmptyStateOpen")));
    m_recentTitle->setText(lang.Text(QStringLiteral("EmptyStateRecent")));
}

void EmptyState::refreshRecentBooks()
{
    // The list is rebuilt from scratch each time, and entries the recent list marks as not visible
    // are left out.
    m_recent->clear();
    TRecentList *recent = w.recentBooks();
    const int count = recent ? recent->Count() : 0;
    for (int i = 0; i < count; ++i) {
        if (!recent->IsVisible(i))
            continue;
        const QString path = recent->Path(i);
        // Each entry shows the file name, a dash, then the folder; "/data/book" shows "book  —
        // /data", and the full path goes into the tooltip.
        auto *item = new QListWidgetItem(
            QFileInfo(path).fileName() + QStringLiteral("  \u2014  ") + QFileInfo(path).absolutePath(), m_recent);
        item->setToolTip(path);
        item->setData(Qt::UserRole, i);
        // A book that has gone stays listed, as in the File menu, but cannot be chosen.
        if (!recent->IsEnabled(i))
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
    // The first row is made current so the keyboard can open it. With no rows, the title and the
    // list are hidden.
    const bool any = m_recent->count() > 0;
    if (any)
        m_recent->setCurrentRow(0);
    m_recentTitle->setVisible(any);
    m_recent->setVisible(any);
}

void EmptyState::showEvent(QShowEvent *event)
{
    refreshRecentBooks();
    QWidget::showEvent(event);
}

void EmptyState::openRecent(int index)
{
    TRecentList *recent = w.recentBooks();
    // The index is checked again against the list's current size, and disabled entries are
    // refused.
    if (!recent || index < 0 || index >= recent->Count() || !recent->IsEnabled(index))
        return;
    // Choose runs while the busy message is shown; a throw is handled by w.guarded with
    // BookNotOpened and the path.
    w.guarded(Failures::BookNotOpened, {recent->Path(index)}, [&] {
        BusyMessage busy(w, w.settings().Language.Format(QStringLiteral("BusyOpening"),
                                                         {QFileInfo(recent->Path(index)).fileName()}));
        recent->Choose(index);
    });
}
