// Apple only. Qt installs an application delegate of its own, which the host
// cannot derive from (its class is private to Qt), so the two answers are
// added to that delegate's class once the application exists. Qt already
// ends the application when its last window closes; the explicit answer
// keeps AppKit's view of it the same, and the secure restorable state answer
// is what AppKit asks for since macOS 12.
#include "macos_services.h"

#import <AppKit/AppKit.h>
#import <objc/runtime.h>

static BOOL answerYes(id, SEL, NSApplication*)
{
    return YES;
}

namespace {

// Gives the class the answer, also where it already has the method: an
// answer silently not added would leave AppKit's default (NO) in place.
void answerYesTo(Class target, SEL selector)
{
    if (!class_addMethod(target, selector, (IMP)answerYes, "c@:@"))
        class_replaceMethod(target, selector, (IMP)answerYes, "c@:@");
}

} // namespace

void installDelegateAnswers()
{
    id delegate = [NSApp delegate];
    if (!delegate)
        return;
    // Only Qt's delegate class is changed, never NSObject or AppKit's.
    Class target = object_getClass(delegate);
    answerYesTo(target, @selector(applicationSupportsSecureRestorableState:));
    answerYesTo(target, @selector(applicationShouldTerminateAfterLastWindowClosed:));
}
