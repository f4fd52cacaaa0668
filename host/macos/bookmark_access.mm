// Security-scoped bookmark access for files dropped on the window from a
// sandboxed build: a dropped file may be read only between a granted start
// and the matching stop. Built on Apple platforms only.
#include "macos_services.h"
#include "platform_services.h"

#import <Foundation/Foundation.h>
#include <map>

namespace {

// Resolves the bookmark bytes of a drop to their URL, or nil.
NSURL* resolve(const QByteArray& bookmark)
{
    NSData* data = [NSData dataWithBytes:bookmark.constData() length:NSUInteger(bookmark.size())];
    BOOL stale = NO;
    NSError* error = nil;
    NSURL* url = [NSURL URLByResolvingBookmarkData:data
                                           options:NSURLBookmarkResolutionWithSecurityScope
                                     relativeToURL:nil
                               bookmarkDataIsStale:&stale
                                             error:&error];
    return error ? nil : url;
}

class SecurityScopedBookmarkAccess : public BookmarkAccess {
public:
    QCoro::Task<bool> startAccess(const QByteArray& bookmark) override
    {
        bool granted = false;
        @autoreleasepool {
            NSURL* url = resolve(bookmark);
            granted = url != nil && [url startAccessingSecurityScopedResource];
            // Access belongs to the very URL it was started on: a URL
            // resolved afresh at stop would leave this one's access open.
            if (granted)
                _started.emplace(bookmark, url);
        }
        co_return granted;
    }

    QCoro::Task<> stopAccess(const QByteArray& bookmark) override
    {
        @autoreleasepool {
            const auto started = _started.find(bookmark);
            if (started != _started.end()) {
                [started->second stopAccessingSecurityScopedResource];
                _started.erase(started);
            }
        }
        co_return;
    }

private:
    // The URLs whose access is open, by the bookmark they came from; the
    // same file may be in a batch twice.
    std::multimap<QByteArray, NSURL*> _started;
};

} // namespace

void registerBookmarkAccess(PlatformServices& services)
{
    services.bookmarks = std::make_shared<SecurityScopedBookmarkAccess>();
}

std::optional<QByteArray> bookmarkFor(const QString& path)
{
    @autoreleasepool {
        NSURL* url = [NSURL fileURLWithPath:path.toNSString()];
        NSError* error = nil;
        NSData* data =
            [url bookmarkDataWithOptions:NSURLBookmarkCreationWithSecurityScope |
                                         NSURLBookmarkCreationSecurityScopeAllowOnlyReadAccess
                includingResourceValuesForKeys:nil
                                 relativeToURL:nil
                                         error:&error];
        if (!data)
            return std::nullopt;
        return QByteArray(static_cast<const char*>(data.bytes), qsizetype(data.length));
    }
}
