#pragma once

#include <QString>
#include <exception>

// Expected failures: the ones that become a result line or a dropped
// connection. Each kind is its own class so that the one place that turns
// failures into text can tell them apart by type. Programming errors are
// never of this family (they derive from std::logic_error or are bugs) and
// so are never caught where failures become text.
class ExpectedFailure : public std::exception {
public:
    explicit ExpectedFailure(QString message = {})
        : _message(std::move(message)), _utf8(_message.toUtf8())
    {
    }
    const QString& message() const noexcept { return _message; }
    const char* what() const noexcept override { return _utf8.constData(); }

private:
    QString _message;
    QByteArray _utf8;
};

// The words for a destination that is no longer the current one: both the
// upload's state error and the batch's own check between files.
QString destinationChangedMessage();

// The destination changed, or the application was closed.
class StateError : public ExpectedFailure {
    using ExpectedFailure::ExpectedFailure;
};
// A bad control message or destination, a refused file, a reply that is not UTF-8.
class FormatError : public ExpectedFailure {
    using ExpectedFailure::ExpectedFailure;
};
// A value of the wrong JSON type in a control message.
class TypeError : public ExpectedFailure {
    using ExpectedFailure::ExpectedFailure;
};
// The phone refused the upload (status outside 2xx).
class HttpError : public ExpectedFailure {
    using ExpectedFailure::ExpectedFailure;
};
// The connection broke.
class SocketError : public ExpectedFailure {
    using ExpectedFailure::ExpectedFailure;
};
// No reply in time.
class TimeoutError : public ExpectedFailure {
    using ExpectedFailure::ExpectedFailure;
};
// A platform failure outside the network: a file that cannot be opened or
// read, bookmark access that fails.
class IoError : public ExpectedFailure {
    using ExpectedFailure::ExpectedFailure;
};

// The upload was stopped through its UploadCancellation.
class UploadCancelled : public ExpectedFailure {
public:
    // The one shared instance; throw it with std::rethrow_exception.
    static const std::exception_ptr& instance();
};

// The HTTP connection to the phone could not be opened.
class UploadConnectionFailed : public ExpectedFailure {
public:
    static const std::exception_ptr& instance();
};
