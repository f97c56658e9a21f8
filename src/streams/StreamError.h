#pragma once

#include "platform/Error.h"

// A failure while reading an object stream. The kind separates data that is not an
// object stream at all from data that ends or breaks inside one; the message names the
// source (file or member), the offset and the reason, ready for the user.
class StreamError : public QvError
{
public:
    enum Kind { InvalidFormat, ReadError };

    StreamError(Kind kind, QString message) : QvError(std::move(message)), m_kind(kind) {}
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};
