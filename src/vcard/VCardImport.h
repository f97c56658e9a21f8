#pragma once

#include "vcard/VCard.h"
#include "vcard/VCardLimits.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

class GroupTree;
class IVCardProgress;
class QIODevice;
class TDataStorage;

// Where imported contacts go.
struct VCardImportTarget
{
    // Every card goes into this group; with byCategories only the cards that name no
    // category (or whose category is empty).
    qint32 groupId = 0;
    // Each card into the group its categories name: our own cards' exact group path,
    // else the first category: the first group of that name in tree order, or a path
    // "A/B" when no group bears the whole text; missing groups are made.
    bool byCategories = false;
};

struct VCardImportResult
{
    int cards = 0;                // the cards the file began
    QList<qint64> contactIds;     // the new contacts, in file order
    QList<qint32> newGroupIds;    // the groups made for categories, parents first
    QList<VCardProblem> problems; // cards skipped, lines outside every card
    bool cancelled = false;       // nothing was imported

    int imported() const { return int(contactIds.size()); }
    // For the user: how many cards were imported, then every problem on a line.
    QString summary(const QString &source) const;
};

// Imports the cards of a ".vcf" file into the open book. Cards that cannot be read, or
// that pass the limits (VCardLimits), are skipped and reported; the others are stored in
// one transaction as they are read (a database error rolls the whole import back and
// throws QvError), groups for categories are made in the same transaction; at the end the
// book is marked changed and the contact list is read again, once.
//
// The book's pending grid row must be finished first (the grid's new row holds a
// transaction of its own): an import then refuses with a message.
class VCardImport
{
public:
    VCardImport(TDataStorage &storage, GroupTree &tree);

    // Told while the file is read (by bytes) and the groups are made; may cancel, which
    // keeps nothing.
    void setProgress(IVCardProgress *progress) { m_progress = progress; }
    void setLimits(const VCardLimits &limits) { m_limits = limits; }

    // Throws QvError: no such group, the database refused, more groups under one group
    // than the contact list can show (all rolled back).
    VCardImportResult importBytes(QByteArrayView data, const VCardImportTarget &target);
    // The same for a file; an unreadable file throws QvError naming it.
    VCardImportResult importFile(const QString &path, const VCardImportTarget &target);
    // The same for an open device, read from where it stands as a stream; `source` names
    // it when reading fails.
    VCardImportResult importDevice(QIODevice &device, const QString &source, const VCardImportTarget &target);

private:
    TDataStorage &m_storage;
    GroupTree &m_tree;
    IVCardProgress *m_progress = nullptr;
    VCardLimits m_limits;
};
