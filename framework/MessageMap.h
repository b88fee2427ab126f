// Message maps: per-class tables that bind Windows messages to member handlers.
//
// Each class that handles messages declares DECLARE_MESSAGE_MAP() in its body
// and defines its table in its source file:
//
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//       ON_WM_PAINT()
//       ON_BN_CLICKED(IDC_GO, OnGo)
//   END_MESSAGE_MAP()
//
// A table lists its entries in order and ends with a null entry; it points to
// its base class's table, so a lookup that finds nothing in a class goes on in
// its base. Each entry holds a small function, made by the macro, that casts
// the target to the class and calls the handler with the message's arguments
// unpacked. CWnd::WindowProc (Wnd.cpp) does the lookup; CallHandler runs the
// handler.
#pragma once

#include <windows.h>

class CCmdTarget;

// Calls one handler for a message; returns the message's result.
using MessageHandlerFn = LRESULT (*)(CCmdTarget& target, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
    UINT message;              // WM_*; 0 ends the table
    UINT code;                 // WM_COMMAND only: notification code (0 for a plain command)
    UINT id;                   // WM_COMMAND only: control or command id
    MessageHandlerFn handler;
};

struct MessageMap {
    const MessageMap* (*base)();    // the base class's table; null at the root
    const MessageMapEntry* entries;
};

// The root of every message-handling class: the window classes and the
// application object.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // The class's own table (classes with DECLARE_MESSAGE_MAP override it).
    virtual const MessageMap* GetMessageMap() const { return ThisMessageMap(); }

    // The first entry for the message in this object's tables, most derived
    // class first; null when none.
    const MessageMapEntry* FindMessageEntry(UINT message, UINT code, UINT id) const;

    // Runs the entry for the command id with notification code 0, if any.
    bool OnCmdMsg(UINT id, LRESULT& result);

    // The wait cursor during synchronous work (WaitCursor.h): shown from
    // BeginWaitCursor until the matching EndWaitCursor.
    void BeginWaitCursor();
    void EndWaitCursor();

protected:
    static const MessageMap* ThisMessageMap();

    // Runs the entry's handler for this object: the one place where the
    // framework calls a handler. An exception thrown by the handler ends
    // there, so that none crosses into the system's code that called the
    // window procedure; the message then counts as not handled and gets the
    // default processing. FALSE in that case.
    bool CallHandler(const MessageMapEntry& entry, WPARAM wParam, LPARAM lParam, LRESULT& result);
};

#define DECLARE_MESSAGE_MAP()                              \
protected:                                                 \
    static const MessageMap* ThisMessageMap();             \
                                                           \
public:                                                    \
    const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                       \
    const MessageMap* theClass::GetMessageMap() const { return ThisMessageMap(); }  \
    const MessageMap* theClass::ThisMessageMap()                                     \
    {                                                                                \
        using ThisClass [[maybe_unused]] = theClass;                                 \
        using BaseClass = baseClass;                                                 \
        static const MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                  \
            {0, 0, 0, nullptr}};                                           \
        static const MessageMap map = {&BaseClass::ThisMessageMap, entries}; \
        return &map;                                                       \
    }

// One entry whose handler runs `call` with `self` (the object as ThisClass),
// wParam and lParam in scope; `call` is an expression giving the result.
// Every entry macro ends with the comma that separates it from the next.
#define MESSAGE_MAP_ENTRY(message, code, id, call)                                  \
    {message, code, id, [](CCmdTarget& target, WPARAM wParam, LPARAM lParam) -> LRESULT { \
         ThisClass& self = static_cast<ThisClass&>(target);                         \
         (void)self; (void)wParam; (void)lParam;                                    \
         return call;                                                               \
     }},

// Commands and control notifications (WM_COMMAND).
#define ON_COMMAND(id, fn)       MESSAGE_MAP_ENTRY(WM_COMMAND, 0, id, (self.fn(), 0))
#define ON_BN_CLICKED(id, fn)    MESSAGE_MAP_ENTRY(WM_COMMAND, BN_CLICKED, id, (self.fn(), 0))
#define ON_EN_KILLFOCUS(id, fn)  MESSAGE_MAP_ENTRY(WM_COMMAND, EN_KILLFOCUS, id, (self.fn(), 0))

// Window messages, each to the handler of the usual name.
#define ON_WM_PAINT()            MESSAGE_MAP_ENTRY(WM_PAINT, 0, 0, (self.OnPaint(), 0))
#define ON_WM_SYSCOMMAND()       \
    MESSAGE_MAP_ENTRY(WM_SYSCOMMAND, 0, 0, (self.OnSysCommand(static_cast<UINT>(wParam), lParam), 0))
#define ON_WM_QUERYDRAGICON()    \
    MESSAGE_MAP_ENTRY(WM_QUERYDRAGICON, 0, 0, reinterpret_cast<LRESULT>(self.OnQueryDragIcon()))
#define ON_WM_MOVE()             \
    MESSAGE_MAP_ENTRY(WM_MOVE, 0, 0,                                                        \
                      (self.OnMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))), 0))
