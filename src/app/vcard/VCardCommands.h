#pragma once

#include "app/shell/WindowFeature.h"

#include <QByteArray>
#include <QList>
#include <QString>

class IProgress;

// vCard in the window: File > Import vCard, the sixth format of the grid's Save as and the
// cards copy puts on the clipboard beside the grid's formats.
class VCardCommands : public WindowFeature
{
    Q_OBJECT

public:
    using WindowFeature::WindowFeature;
    void registerCommands(CommandRegistry &commands) override;

    // The contacts the grid's selection means, in grid order; without a selection the
    // current row's contact; a selection of whole columns means every row.
    QList<qint64> selectedContacts() const;
    // Cards of those contacts for the clipboard (empty when there are none).
    QByteArray selectionAsCards() const;
    // Writes the selected contacts to a ".vcf" file; throws QvError naming the file.
    void saveSelection(const QString &path, IProgress &progress) const;

    void importVCard();

private:
    QString m_folder; // where the last imported file was
};
