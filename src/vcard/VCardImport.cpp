#include "vcard/VCardImport.h"

#include "book/Connection.h"
#include "book/DataStorage.h"
#include "platform/Error.h"
#include "streams/GroupTree.h"
#include "vcard/BookContacts.h"
#include "vcard/LocalDates.h"
#include "vcard/VCardMapping.h"
#include "vcard/VCardProgress.h"
#include "vcard/VCardReader.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QSet>

#include <sqlite3.h>

namespace {

constexpr int kProgressStep = 256;
// The contact query grows its placeholders in steps of this many.
constexpr int kPlaceholderStep = 10;

// The groups an import files its cards in: existing ones found by name or path, missing
// ones planned with the ids they will get, made only once the contacts are stored.
class GroupPlan
{
public:
    struct Place
    {
        GroupNode *node = nullptr; // an existing group
        int planned = -1;          // or a planned one; neither: the top level
        bool operator==(const Place &) const = default;
    };
    struct Planned
    {
        QString name;
        Place parent;
        qint32 id;
    };

    explicit GroupPlan(GroupTree &tree) : m_tree(tree), m_nextId(tree.HighestGroupId() + 1)
    {
        for (GroupNode *node : tree.groupsInTreeOrder()) {
            const QString key = node->name().toCaseFolded();
            if (!m_byName.contains(key))
                m_byName.insert(key, node);
        }
    }

    const QList<Planned> &planned() const { return m_planned; }

    // The top-level group whose subtree grows most with the planned groups: its name and
    // how many groups the subtree then holds ({"", 0} when nothing is planned).
    std::pair<QString, int> largestGrownSubtree() const
    {
        // Parents are planned before their children: a child's top-level group is known.
        QList<Place> topOf(m_planned.size());
        QHash<const GroupNode *, int> existing; // an existing top-level group -> its planned groups
        QHash<int, int> made;                   // a planned top-level group -> its planned groups
        for (qsizetype i = 0; i < m_planned.size(); ++i) {
            const Place &parent = m_planned[i].parent;
            if (parent.node) {
                GroupNode *top = parent.node;
                while (top->parent())
                    top = top->parent();
                topOf[i] = {top, -1};
            } else {
                topOf[i] = parent.planned >= 0 ? topOf[parent.planned] : Place{nullptr, int(i)};
            }
            if (topOf[i].node)
                ++existing[topOf[i].node];
            else
                ++made[topOf[i].planned];
        }
        std::pair<QString, int> largest{QString(), 0};
        for (auto it = existing.cbegin(); it != existing.cend(); ++it)
            if (const int size = GroupTree::SubtreeSize(it.key()) + it.value(); size > largest.second)
                largest = {it.key()->name(), size};
        for (auto it = made.cbegin(); it != made.cend(); ++it)
            if (it.value() > largest.second)
                largest = {m_planned[it.key()].name, it.value()};
        return largest;
    }

    qint32 idOf(const Place &p) const { return p.node ? p.node->id() : m_planned[p.planned].id; }

    Place byPath(const QStringList &path, Qt::CaseSensitivity cs)
    {
        // Thousands of cards name the same few groups.
        QHash<QStringList, Place> &known = m_paths[cs == Qt::CaseSensitive ? 1 : 0];
        if (const auto it = known.constFind(path); it != known.cend())
            return *it;
        Place at;
        for (const QString &name : path)
            at = child(at, name, cs);
        known.insert(path, at);
        return at;
    }

    Place byCategory(const QString &category)
    {
        if (const auto it = m_categories.constFind(category); it != m_categories.cend())
            return *it;
        const Place place = findCategory(category);
        m_categories.insert(category, place);
        return place;
    }

private:
    struct ChildKey
    {
        Place parent;
        QString name;
        bool operator==(const ChildKey &) const = default;
        friend size_t qHash(const ChildKey &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.parent.node, k.parent.planned, k.name);
        }
    };

    Place findCategory(const QString &category)
    {
        if (GroupNode *node = m_byName.value(category.toCaseFolded()))
            return {node, -1};
        if (category.contains(VCardMapping::kCategorySeparator)) {
            QStringList path = category.split(VCardMapping::kCategorySeparator, Qt::SkipEmptyParts);
            for (QString &part : path)
                part = part.trimmed();
            path.removeAll(QString());
            if (!path.isEmpty())
                return byPath(path, Qt::CaseInsensitive);
        }
        return child({}, category, Qt::CaseInsensitive);
    }

    // The first child of the name: an existing group before a planned one, each in order.
    Place child(const Place &parent, const QString &name, Qt::CaseSensitivity cs)
    {
        if (parent.planned < 0 && !m_indexed.contains(parent.node)) {
            m_indexed.insert(parent.node);
            const int count = parent.node ? parent.node->childCount() : m_tree.topLevelCount();
            for (int i = 0; i < count; ++i) {
                GroupNode *c = parent.node ? parent.node->child(i) : m_tree.topLevel(i);
                index(parent, c->name(), {c, -1});
            }
        }
        const bool exact = cs == Qt::CaseSensitive;
        const QHash<ChildKey, Place> &children = m_children[exact ? 1 : 0];
        if (const auto it = children.constFind({parent, exact ? name : name.toCaseFolded()}); it != children.cend())
            return *it;
        m_planned.append({name, parent, m_nextId++});
        const Place made{nullptr, int(m_planned.size() - 1)};
        index(parent, name, made);
        return made;
    }

    void index(const Place &parent, const QString &name, const Place &child)
    {
        for (int exact = 0; exact < 2; ++exact) {
            const ChildKey key{parent, exact ? name : name.toCaseFolded()};
            if (!m_children[exact].contains(key))
                m_children[exact].insert(key, child);
        }
    }

    GroupTree &m_tree;
    qint32 m_nextId;
    QHash<QString, GroupNode *> m_byName; // case-folded name -> first group of that name in tree order
    QHash<QStringList, Place> m_paths[2]; // by case sensitivity: insensitive, sensitive
    QHash<QString, Place> m_categories;
    QList<Planned> m_planned;
    // Each parent's children by name, so that thousands of new groups are each found at
    // once: by case sensitivity, the name case-folded or as it is.
    QHash<ChildKey, Place> m_children[2];
    QSet<const GroupNode *> m_indexed; // existing parents whose children are in m_children
};

} // namespace

QString VCardImportResult::summary(const QString &source) const
{
    QStringList lines;
    if (cancelled)
        lines.append(QStringLiteral("The import of \"%1\" was cancelled; nothing was imported.").arg(source));
    else if (cards == 0)
        lines.append(QStringLiteral("\"%1\" holds no vCard.").arg(source));
    else
        lines.append(QStringLiteral("%1 of %2 cards imported from \"%3\".").arg(imported()).arg(cards).arg(source));
    for (const VCardProblem &p : problems)
        lines.append(p.text());
    return lines.join(u'\n');
}

VCardImport::VCardImport(TDataStorage &storage, GroupTree &tree) : m_storage(storage), m_tree(tree)
{}

VCardImportResult VCardImport::importFile(const QString &path, const VCardImportTarget &target)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QvError(QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString()));
    return importDevice(file, path, target);
}

VCardImportResult VCardImport::importBytes(QByteArrayView data, const VCardImportTarget &target)
{
    QByteArray bytes = QByteArray::fromRawData(data.data(), data.size());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return importDevice(buffer, QString(), target);
}

VCardImportResult VCardImport::importDevice(QIODevice &device, const QString &source, const VCardImportTarget &target)
{
    GroupNode *selected = m_tree.FindGroupNode(target.groupId);
    if (!selected)
        throw QvError(m_tree.isEmpty() ? QStringLiteral("The book has no group to import into.")
                                       : QStringLiteral("The book has no group with the id %1.").arg(target.groupId));
    Connection &db = m_storage.connection();
    if (db.inTransaction())
        throw QvError(QStringLiteral("A contact is being edited; finish or cancel it before importing."));

    VCardImportResult result;
    GroupPlan plan(m_tree);
    QList<qint64> ids;
    QList<VCardProblem> unmapped;
    const LocalDates dates;
    int raiseBy = 0;
    auto cancelled = [&] { // nothing of the file is kept
        db.rollbackTransaction();
        result.cancelled = true;
        return result;
    };

    // Everything in one transaction. Each card is stored as soon as it is read, so that
    // memory does not grow with the file; the groups for categories are planned with the
    // ids they will get and made at the end.
    db.beginTransaction();
    try {
        ContactWriter writer(db);
        qint64 id = writer.nextId();
        const VCardReadResult read = VCardReader::read(
            device, m_progress,
            [&](VCard &&card, int number) {
                VCardMapping::Imported imported = VCardMapping::read(card, &dates, m_limits.contactRows);
                if (!imported.error.isEmpty()) {
                    unmapped.append({number, imported.errorLine > 0 ? imported.errorLine : card.firstLine,
                                     VCardProblem::shortName(card.displayName()), imported.error});
                    return;
                }
                GroupPlan::Place place{selected, -1};
                if (target.byCategories) {
                    if (!imported.groupPath.isEmpty())
                        place = plan.byPath(imported.groupPath, Qt::CaseSensitive);
                    else if (!imported.category.isEmpty())
                        place = plan.byCategory(imported.category);
                }
                imported.contact.groupId = plan.idOf(place);
                ids.append(writer.insert(id++, imported.contact));
            },
            m_limits);
        if (read.readFailed)
            throw QvError(QStringLiteral("Cannot read \"%1\": %2").arg(source, device.errorString()));
        result.cards = read.cardCount;
        result.problems = read.problems + unmapped;
        std::sort(result.problems.begin(), result.problems.end(),
                  [](const VCardProblem &a, const VCardProblem &b) { return a.line < b.line; });
        if (read.cancelled)
            return cancelled();
        if (ids.isEmpty()) {
            db.rollbackTransaction();
            return result;
        }

        // Each group the grid shows names its id, and those of its sub-groups when it shows
        // them, by a placeholder of the contact query's own; the engine allows only so many.
        const auto [largest, size] = plan.largestGrownSubtree();
        const int placeholders = sqlite3_limit(db.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
        if (size > placeholders - kPlaceholderStep)
            throw QvError(QStringLiteral("The cards would put %1 groups under \"%2\", more than the book can show at "
                                         "once (at most %3); nothing was imported.")
                              .arg(size)
                              .arg(largest)
                              .arg(placeholders - kPlaceholderStep));

        const qsizetype groups = plan.planned().size();
        for (qsizetype i = 0; i < groups; ++i) {
            if (m_progress && i % kProgressStep == 0
                && !m_progress->progress(IVCardProgress::Stage::Storing, i, groups))
                return cancelled();
            const GroupPlan::Planned &g = plan.planned()[i];
            // A group that gets its first sub-group must have its row (opening needs it).
            if (g.parent.node && g.parent.node->childCount() == 0
                && !BookContacts::HasGroupRow(db, g.parent.node->id()))
                m_storage.AddGroupRow(g.parent.node->id());
            m_storage.AddGroupRow(g.id);
        }
        if (m_progress && !m_progress->progress(IVCardProgress::Stage::Storing, groups, groups))
            return cancelled();
        db.commitTransaction();
        // The bound of the placeholders need only cover the largest selection.
        raiseBy = std::max(0, size - m_storage.groupBound());
    } catch (...) {
        if (db.inTransaction())
            db.rollbackTransaction();
        throw;
    }
    result.contactIds = ids;

    // The tree learns the new groups only now that they are in the database.
    QList<GroupNode *> made;
    for (const GroupPlan::Planned &g : plan.planned()) {
        GroupNode *parent = g.parent.node ? g.parent.node : g.parent.planned >= 0 ? made[g.parent.planned] : nullptr;
        made.append(m_tree.addGroup(parent, g.name, g.id));
        result.newGroupIds.append(g.id);
    }
    // One step for all new groups: each step that outgrows the contact query rebuilds it.
    if (raiseBy > 0)
        m_storage.RaiseGroupBound(raiseBy);
    m_storage.ContactsAdded();
    return result;
}
