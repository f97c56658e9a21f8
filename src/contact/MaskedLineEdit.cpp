#include "contact/MaskedLineEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

MaskedLineEdit::MaskedLineEdit(QWidget *parent) : QLineEdit(parent)
{}

void MaskedLineEdit::setEditMask(const EditMask &mask)
{
    m_mask = mask;
}

void MaskedLineEdit::setValue(const QString &stored)
{
    if (!m_mask.isEmpty() && (stored.isEmpty() || m_mask.fits(stored))) {
        setInputMask(m_mask.toQtInputMask());
        // The editor lays text from the left: it is given the stored characters with the
        // literals they go with, not the blanks a right-filled display puts before them
        // (it leaves the places it has no character for blank).
        const QString shown = m_mask.format(stored);
        setText(stored.contains(u' ') ? shown : QString(shown).remove(u' '));
    } else {
        setInputMask(QString());
        setText(stored);
    }
    setModified(false);
    m_opened = editText();
}

QString MaskedLineEdit::editText() const
{
    return isMasked() ? displayText() : text();
}

QString MaskedLineEdit::storedValue() const
{
    return m_mask.isEmpty() ? text() : m_mask.storedText(editText());
}

QString MaskedLineEdit::typedBefore(int from) const
{
    return m_mask.typedCharacters(displayText(), 0, from);
}

QString MaskedLineEdit::typedFrom(int to) const
{
    const QString shown = displayText();
    return m_mask.typedCharacters(shown, to, shown.size());
}

void MaskedLineEdit::becomePlain(const QString &inserted, const QString &before, const QString &after)
{
    setInputMask(QString());
    setText(before + inserted + after);
    setCursorPosition(int(before.size() + inserted.size()));
    setModified(true);
    emit textEdited(text());
}

void MaskedLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (!isMasked() || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // What stands around the cursor (or the selection) before the key changes anything.
    const int from = hasSelectedText() ? selectionStart() : cursorPosition();
    const int to = hasSelectedText() ? selectionEnd() : cursorPosition();
    const QString before = typedBefore(from);
    const QString after = typedFrom(to);

    if (event->matches(QKeySequence::Paste)) {
        const QString pasted = QGuiApplication::clipboard()->text().trimmed();
        const QString value = before + m_mask.storedText(pasted) + after;
        if (value.isEmpty() || m_mask.fits(value))
            QLineEdit::keyPressEvent(event);
        else
            becomePlain(pasted, before, after);
        return;
    }

    // A character the mask has no place for from the cursor on (a letter, a "+", a digit
    // after the last place) would be dropped: it is kept, as plain text. Blanks and the
    // mask's literals are separators the mask skips over.
    const QString typed = event->text();
    const bool character = typed.size() == 1 && typed[0].isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (character && typed[0] != m_mask.blank() && !m_mask.addedCharacters().contains(typed[0])
        && !m_mask.takesFrom(from, typed[0])) {
        becomePlain(typed, before, after);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
