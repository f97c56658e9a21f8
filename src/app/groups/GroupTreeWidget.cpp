/*
 * Shows the group tree in a QTreeView through GroupTreePictures, an identity proxy that replaces
 * each row's decoration with a picture from an image list; the current row gets its selected
 * picture. TGroupTreeWidget maps between view and model indexes and keeps each GroupNode's
 * expanded flag in step with the view. It turns current-row changes into groupChanged, first
 * asking the groupChanging hook and reverting when the hook refuses. m_silent suppresses that
 * check and the signal while the widget moves the current row itself. Drags carry a group id under
 * kGroupMime or contacts through ContactsMime, and drops are reported as groupDropped or
 * contactsDropped.
 */
#include "app/groups/GroupTreeWidget.h"

#include "app/grid/ContactsMime.h"
#include "streams/GroupTree.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>

void GroupTreePictures::setImages(const ImageList &images)
{
    m_images = images;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

void GroupTreePictures::setCurrent(const QModelIndex &sourceIndex)
{
    // The old index is kept so both rows repaint: the old one returns to its ordinary picture and
    // the new one gets the selected picture.
    const QPersistentModelIndex old = m_current;
    m_current = sourceIndex;
    if (old.isValid())
        emit dataChanged(mapFromSource(old), mapFromSource(old), {Qt::DecorationRole});
    if (m_current.isValid())
        emit dataChanged(mapFromSource(m_current), mapFromSource(m_current), {Qt::DecorationRole});
}

QVariant GroupTreePictures::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DecorationRole) {
        const QModelIndex source = mapToSource(index);
        // Compared as source indexes, since m_current holds an index of the source model.
        const int picture = source == m_current ? source.data(GroupTree::SelectedIndexRole).toInt()
                                                : source.data(GroupTree::ImageIndexRole).toInt();
        return m_images.icon(picture);
    }
    return QIdentityProxyModel::data(index, role);
}

TGroupTreeWidget::TGroupTreeWidget(GroupTree &tree, QWidget *parent)
    : QTreeView(parent), m_tree(tree), m_pictures(new GroupTreePictures(this))
{
    setObjectName(QStringLiteral("twGroups"));
    m_pictures->setSourceModel(&m_tree);
    setModel(m_pictures);
    header()->hide();
    setIndentation(25);
    setMouseTracking(true); // hot tracking
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Clicking the group that is already selected starts renaming it in place; see edit and
    // closeEditor.
    setEditTriggers(QAbstractItemView::SelectedClicked);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setUniformRowHeights(true);
    setContextMenuPolicy(Qt::NoContextMenu); // the menu opens on a right-button press only

    // The selection stays visible without the focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);

    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &i) { syncExpanded(i, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &i) { syncExpanded(i, false); });
}

void TGroupTreeWidget::syncExpanded(const QModelIndex &index, bool expanded)
{
    // The flag is written only when it differs, so replaying the flags in applyExpandedFlags
    // writes nothing back.
    if (GroupNode *node = m_tree.nodeFromIndex(m_pictures->mapToSource(index)))
        if (node->isExpanded() != expanded)
            m_tree.setExpanded(node, expanded);
}

void TGroupTreeWidget::forEachShownGroup(const std::function<void(GroupNode *)> &f) const
{
    // Uses an explicit stack, so deep trees need no recursion. Children are pushed last to first,
    // so each group is visited before its children and in tree order.
    std::vector<std::pair<GroupNode *, int>> stack;
    for (int i = m_tree.topLevelCount() - 1; i >= 0; --i)
        stack.emplace_back(m_tree.topLevel(i), 0);
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        f(node);
        // Top-level groups have depth 0 and children are pushed only while depth + 1 <
        // kMaxOpenDepth, so groups at depth kMaxOpenDepth or deeper are never visited.
        if (depth + 1 < kMaxOpenDepth)
            for (int i = node->childCount() - 1; i >= 0; --i)
                stack.emplace_back(node->child(i), depth + 1);
    }
}

void TGroupTreeWidget::applyExpandedFlags()
{
    // m_silent is saved and restored rather than reset, so a caller that was already silent stays
    // silent. While it is set, a current-row change neither asks groupChanging nor emits
    // groupChanged.
    const bool silent = m_silent;
    m_silent = true;
    // With the layout pending, each expansion is only noted and the rows are laid out once
    // afterwards; otherwise every group laid out the rows below it again, which took
    // minutes on trees of 200,000 groups.
    scheduleDelayedItemsLayout();
    forEachShownGroup([this](GroupNode *node) { setExpanded(viewIndexOf(node), node->isExpanded()); });
    m_silent = silent;
}

void TGroupTreeWidget::setAllExpanded(bool expanded)
{
    setUpdatesEnabled(false);
    scheduleDelayedItemsLayout(); // rows laid out once, see applyExpandedFlags()
    // The model flags are set for every group with children in the whole tree, while the view
    // below is told only about the groups forEachShownGroup reaches.
    for (GroupNode *node : m_tree.groupsInTreeOrder())
        if (node->childCount() > 0)
            m_tree.setExpanded(node, expanded);
    forEachShownGroup([this, expanded](GroupNode *node) {
        if (node->childCount() > 0)
            setExpanded(viewIndexOf(node), expanded);
    });
    setUpdatesEnabled(true);
}

QModelIndex TGroupTreeWidget::viewIndexOf(const GroupNode *node) const
{
    return node ? m_pictures->mapFromSource(m_tree.indexOf(node)) : QModelIndex();
}

GroupNode *TGroupTreeWidget::currentGroup() const
{
    return m_tree.nodeFromIndex(m_pictures->mapToSource(currentIndex()));
}

GroupNode *TGroupTreeWidget::groupAt(const QPoint &viewportPos) const
{
    return m_tree.nodeFromIndex(m_pictures->mapToSource(indexAt(viewportPos)));
}

void TGroupTreeWidget::setImages(const ImageList &images)
{
    m_pictures->setImages(images);
    // A width or height of 0 in the image list falls back to 16 pixels for that side.
    setIconSize(QSize(images.width() > 0 ? images.width() : 16, images.height() > 0 ? images.height() : 16));
}

void TGroupTreeWidget::setCurrentGroupSilently(GroupNode *node)
{
    const bool silent = m_silent;
    m_silent = true;
    setCurrentIndex(viewIndexOf(node));
    m_silent = silent;
}

void TGroupTreeWidget::selectGroup(GroupNode *node)
{
    const QModelIndex index = viewIndexOf(node);
    // setCurrentIndex with the current index calls no currentChanged, so the selection and the
    // signal are done here instead. This path skips the groupChanging check.
    if (index == currentIndex()) {
        // Selecting the selected group again still runs the group change.
        m_tree.setSelectedGroup(node);
        emit groupChanged(node);
        return;
    }
    setCurrentIndex(index);
}

void TGroupTreeWidget::editGroupName(GroupNode *node)
{
    const QModelIndex index = viewIndexOf(node);
    if (!index.isValid())
        return;
    scrollTo(index);
    edit(index);
}

void TGroupTreeWidget::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    // The row is selected together with the current index, so the highlight follows keyboard and
    // programmatic moves too.
    if (current.isValid())
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    GroupNode *node = m_tree.nodeFromIndex(m_pictures->mapToSource(current));
    // Only non-silent real changes are checked, and only when the hook is set. The revert runs
    // silently so it is neither checked nor reported again, and the model selection and picture
    // stay on the old group.
    if (!m_silent && current != previous && groupChanging && !groupChanging()) {
        // Back to the old group: the pending row of the grid could not be finished.
        m_silent = true;
        setCurrentIndex(previous);
        m_silent = false;
        return;
    }
    // The model's selected group and the current picture are updated before groupChanged, so its
    // handlers see the new selection.
    m_tree.setSelectedGroup(node);
    m_pictures->setCurrent(m_pictures->mapToSource(current));
    if (!m_silent && current != previous)
        emit groupChanged(node);
}

void TGroupTreeWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        GroupNode *node = groupAt(event->position().toPoint());
        if (node)
            setCurrentIndex(viewIndexOf(node)); // a right-click selects
        // Emitted even over empty space, with a null node, and even when the change of group was
        // refused. Because the base handler is skipped, a right press starts no selection or drag
        // of its own.
        emit rightPressed(event->globalPosition().toPoint(), node);
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void TGroupTreeWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    emit released(event->button(), event->modifiers());
}

void TGroupTreeWidget::startDrag(Qt::DropActions)
{
    GroupNode *node = currentGroup();
    if (!node)
        return;
    auto *mime = new QMimeData;
    // The id is sent as decimal text. dropEvent does not read it back and uses currentGroup
    // instead.
    mime->setData(QString::fromLatin1(kGroupMime), QByteArray::number(node->id()));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

bool TGroupTreeWidget::acceptsDrag(const QDropEvent *event) const
{
    // An unset acceptsContacts hook accepts contact drops onto any group.
    const QMimeData *mime = event->mimeData();
    if (mime->hasFormat(QString::fromLatin1(kGroupMime)))
        return event->source() == this;
    // Contacts only from this program (ids of another book would name other contacts)
    // and only onto a group.
    if (ContactsMime::hasContacts(mime))
        return event->source() && groupAt(event->position().toPoint()) && (!acceptsContacts || acceptsContacts());
    return false;
}

void TGroupTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Entry is accepted on the data format alone. Whether the spot under the pointer takes the
    // drop is decided on each move by acceptsDrag.
    if (event->mimeData()->hasFormat(QString::fromLatin1(kGroupMime)) || ContactsMime::hasContacts(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TGroupTreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptsDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TGroupTreeWidget::dropEvent(QDropEvent *event)
{
    // Checked again at the drop point, which can differ from the last move.
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    if (event->mimeData()->hasFormat(QString::fromLatin1(kGroupMime))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        // A drop on empty space gives a null target.
        emit groupDropped(currentGroup(), groupAt(event->position().toPoint()));
        return;
    }
    if (!dropContactsAt(event->position().toPoint(), event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

bool TGroupTreeWidget::dropContactsAt(const QPoint &viewportPos, const QMimeData *mime)
{
    GroupNode *target = groupAt(viewportPos);
    const std::optional<ContactsDrag> contacts = ContactsMime::fromMimeData(mime);
    // Fails when the point is not on a group or the data holds no contacts drag; dropEvent then
    // ignores the event.
    if (!target || !contacts)
        return false;
    emit contactsDropped(target, contacts->ids, contacts->everything);
    return true;
}

bool TGroupTreeWidget::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (!QTreeView::edit(index, trigger, event))
        return false;
    // The old name is kept only when editing really started, for the comparison in closeEditor.
    if (GroupNode *node = m_tree.nodeFromIndex(m_pictures->mapToSource(index)))
        m_nameBeforeEdit = node->name();
    return true;
}

void TGroupTreeWidget::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    GroupNode *node = currentGroup();
    QTreeView::closeEditor(editor, hint);
    // RevertModelCache, a cancelled edit, emits nothing. Any other close emits groupEdited, which
    // refreshes the caption, and emits groupRenamed only when the name differs from the one kept
    // when editing began.
    if (node && hint != QAbstractItemDelegate::RevertModelCache) {
        emit groupEdited(node);
        if (node->name() != m_nameBeforeEdit)
            emit groupRenamed(node);
    }
}
