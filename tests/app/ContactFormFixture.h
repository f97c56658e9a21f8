#pragma once

// The main window with its contact form, and what the form's tests need to drive it
// through its widgets and keys and to read the book's database afterwards.
#include "WindowFixture.h"

#include "app/contact/ContactCommands.h"
#include "contact/ContactDataModel.h"
#include "contact/ContactForm.h"
#include "contact/DataRowGrid.h"
#include "contact/DateEdit.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace WindowTests {

class ContactFormTest : public OpenBookTest
{
protected:
    using Kind = ContactForm::GridKind;

    ContactForm *form() const { return window->findChild<ContactForm *>(); }

    // Runs a command that opens the form and makes the form the active window.
    void openForm(const QString &command)
    {
        ASSERT_TRUE(window->run(command)) << command.toStdString();
        QApplication::processEvents();
        ASSERT_TRUE(form()->isVisible()) << prompt.shown().join(u'\n').toStdString();
        QApplication::setActiveWindow(form());
        form()->nameEdit()->setFocus();
        QApplication::processEvents();
    }

    // Makes the contact of that name the current one in the grid (its group shown).
    void selectContact(qint32 groupId, const QString &name)
    {
        window->tree()->selectGroup(group(groupId));
        QApplication::processEvents();
        ASSERT_TRUE(storage->contacts().locate(QStringLiteral("name"), name)) << name.toStdString();
    }

    static QWidget *focused() { return QApplication::focusWidget(); }

    static void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = focused();
        ASSERT_NE(target, nullptr);
        press(target, k, modifiers);
    }

    static void type(const QString &text)
    {
        QWidget *target = focused();
        ASSERT_NE(target, nullptr);
        QTest::keyClicks(target, text);
        QApplication::processEvents();
    }

    DataRowGrid *grid(Kind kind) const { return form()->grid(kind); }

    // Gives a grid the focus: its cell editor opens on the current cell.
    void focusGrid(Kind kind)
    {
        grid(kind)->setFocus();
        QApplication::processEvents();
    }

    // The field of the grid's current cell.
    QString currentField(Kind kind) const
    {
        return form()->dataModel()->fieldName(grid(kind)->currentIndex().column());
    }

    // The rows of a statement on the book's connection, each as its columns' texts.
    QList<QStringList> rows(const QString &sql)
    {
        Query q(&storage->connection());
        q.setSql(sql);
        q.open();
        QList<QStringList> out;
        for (q.first(); !q.eof(); q.next()) {
            QStringList row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row.append(q.field(i).isNull() ? QStringLiteral("<null>") : q.field(i).asString());
            out.append(row);
        }
        return out;
    }

    QString value(const QString &sql)
    {
        const QList<QStringList> r = rows(sql);
        return r.isEmpty() ? QStringLiteral("<none>") : r.first().value(0);
    }

    // The data rows of a contact: phone, pActive, isMain, in the order they were made.
    QList<QStringList> dataRows(const QString &contactName)
    {
        return rows(QStringLiteral("select d.phone, d.pActive, d.isMain from data d, subscribers s "
                                   "where d.subscriber_id = s.subscriber_id and s.name = '%1' order by d.datarec_id")
                        .arg(contactName));
    }

    QString expandValue(const QString &contactName)
    {
        return value(QStringLiteral("select expand_value from subscribers where name = '%1'").arg(contactName));
    }

    // The form is gone and left nothing half done.
    void expectClosedCleanly()
    {
        EXPECT_FALSE(form()->isVisible());
        EXPECT_FALSE(storage->connection().inTransaction());
        EXPECT_EQ(storage->editMode(), emIdle);
        EXPECT_FALSE(storage->contacts().isEditing());
        EXPECT_FALSE(storage->contactData().isEditing());
    }
};

} // namespace WindowTests
