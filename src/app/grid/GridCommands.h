#pragma once

#include "app/shell/WindowFeature.h"

// The grid's commands: its options (titles, multi-level titles, lines, indicator), the
// column commands of the title menu, delete and select all, and the record navigator's
// own buttons (first, last, post, cancel).
class GridCommands : public WindowFeature
{
    Q_OBJECT

public:
    using WindowFeature::WindowFeature;
    void registerCommands(CommandRegistry &commands) override;
    void connectWindow() override;
    void translate() override;

private:
    void option(CommandId id);
    void multiTitles();
    void showColumn(const QString &field, bool visible);
    void toggleCurrentColumn();
    void columnVisibilityChanged(const QString &field, bool visible);
    void syncColumnMarks();
    void deleteContacts();
    QString deletePrompt(const QList<qint64> &ids) const;
    // The name of a contact the grid shows; empty when it shows none of its rows.
    QString contactName(qint64 id) const;
    void cancelRow();
};
