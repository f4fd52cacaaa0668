// Apple only. Qt's own application delegate already ends the application
// when its last window closes (QApplication::quitOnLastWindowClosed); this
// piece adds the secure restorable state answer that AppKit asks for since
// macOS 12, without replacing Qt's delegate.
#import <AppKit/AppKit.h>
#import <objc/runtime.h>

static BOOL supportsSecureRestorableState(id, SEL, NSApplication*)
{
    return YES;
}

static BOOL terminateAfterLastWindowClosed(id, SEL, NSApplication*)
{
    return YES;
}

__attribute__((constructor)) static void addDelegateAnswers()
{
    // Added to NSObject so that whichever delegate Qt installs answers them;
    // class_addMethod leaves an existing implementation alone.
    Class target = [NSObject class];
    class_addMethod(target, @selector(applicationSupportsSecureRestorableState:),
                    (IMP)supportsSecureRestorableState, "c@:@");
    class_addMethod(target, @selector(applicationShouldTerminateAfterLastWindowClosed:),
                    (IMP)terminateAfterLastWindowClosed, "c@:@");
}
