#pragma once

#include "app/shell/WindowFeature.h"

#include <functional>

enum class GridFailure;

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
    // A navigator step that may save the row being edited.
    void rowStep(const std::function<void()> &step);
    // Says in plain words what failed in the grid; the reason is the detail.
    void gridFailed(const QString &reason, GridFailure what, const QString &fieldName);
};
