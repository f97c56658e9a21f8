#pragma once

#include "book/EditMask.h"

#include <QLineEdit>

// The cell editor of a field with an edit mask (the phone and ICQ numbers). The mask helps
// typing a number that fits it; it never cuts one that does not:
//
// - a value that does not fit the mask (a "+", letters, more characters than the mask
//   holds, too few for its required positions) is edited as plain text, as it is stored;
// - while the mask is in force, a key the mask would drop (a letter, a "+", a digit with
//   no position left for it) or a paste it cannot take turns the editor into a plain one
//   that holds everything typed so far and the new text;
// - blanks and the mask's own literals are left to the mask, which skips over them.
//
// An editor whose text is still the one it opened with (the user only passed through)
// stores nothing.
class MaskedLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit MaskedLineEdit(QWidget *parent = nullptr);

    void setEditMask(const EditMask &mask);
    const EditMask &editMask() const { return m_mask; }

    // Opens on a stored value: through the mask when it fits (or is empty), plain
    // otherwise. The editor counts as unchanged afterwards.
    void setValue(const QString &stored);
    // The text differs from the one the editor opened with.
    bool isChanged() const { return editText() != m_opened; }
    // The mask is in force (false for plain text).
    bool isMasked() const { return !inputMask().isEmpty(); }
    // The text the field's mask reads back: the mask's layout while it is in force (its
    // literals and blanks), else the plain text.
    QString editText() const;
    // What the field stores for the editor's text.
    QString storedValue() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The typed characters of the masked text before display position `from` and from
    // position `to` on (the mask's literals and blanks left out).
    QString typedBefore(int from) const;
    QString typedFrom(int to) const;
    // Leaves the mask for plain text: `inserted`, as the user typed or pasted it, between
    // the typed characters that stood before and after the cursor (or the selection).
    void becomePlain(const QString &inserted, const QString &before, const QString &after);

    EditMask m_mask;
    QString m_opened; // editText() when the value was set
};
