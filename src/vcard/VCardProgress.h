#pragma once

#include <QtGlobal>

// How a long import or export tells its caller how far it got, and how the caller stops
// it. The window shows a progress dialog behind it; the core knows no widget.
class IVCardProgress
{
public:
    enum class Stage { Reading, Storing, Writing };

    virtual ~IVCardProgress() = default;
    // done of total (bytes while reading, new groups while storing, cards while
    // writing). Returning false cancels: nothing of the work is kept.
    virtual bool progress(Stage stage, qint64 done, qint64 total) = 0;
};
