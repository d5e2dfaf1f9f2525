#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A stackful coroutine on a stack of its own with a guard region below it (a
// region of the StackArena).
// Control passes only by switchTo(); the coroutine that calls it is suspended
// and the target resumes where it left off (or enters its body). Any
// coroutine may switch straight to any other, so the scheduler needs no
// round trip through its own context between two modules.
//
// A stack overflow hits the guard region; the fault handler then ends the
// program with a message naming the coroutine's owner instead of letting it
// corrupt memory. Every frame probes its stack page by page as it grows (the
// build's stack-clash protection), so no frame, however large, can step over
// the guard into whatever lies below it.
//
// A stack whose region below is not guarded (the process's budget of memory
// areas is spent, see StackGuard) keeps a canary word at its bottom instead.
// The coroutine checks it, and where its stack pointer is, whenever it
// switches out, and a fault while its stack pointer is below its stack is
// its overflow too: the run ends with the same message, though the overflow
// may have written over the stacks below it first.
//
// A default-constructed coroutine has no stack yet; make() gives it one. That
// lets a module hold its coroutine inside itself, so that resuming it touches
// the module's own cache lines rather than a separate allocation.
class Coroutine {
  public:
    typedef void (*Body)(void* arg);

    Coroutine() = default;
    Coroutine(Body body, void* arg, size_t stackSize, std::string owner);
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;
    ~Coroutine() { release(); }

    // Takes a stack and prepares the body to run at the first switch here.
    void make(Body body, void* arg, size_t stackSize, std::string owner);
    // The same on a stack that its owner holds, with a region of guardSize()
    // bytes below `stackBottom`, `guarded` or not; release() leaves it alone.
    void make(Body body, void* arg, char* stackBottom, size_t stackSize, bool guarded, std::string owner);
    bool made() const { return stackBottom_ != nullptr; }
    // Gives the stack back; the coroutine must not be running or be resumed
    // again.
    void release();

    // The guard region below every coroutine stack.
    static size_t guardSize();

    // Suspends the running coroutine (or the main context) and resumes `to`.
    static void switchTo(Coroutine* to);
    // The main context: the program's own stack.
    static Coroutine* main() { return &main_; }
    static Coroutine* current() { return current_; }

    size_t stackSize() const { return size_; }
    const std::string& owner() const { return owner_; }
    // Whether the region below the stack is guarded; false for one that
    // keeps a canary instead.
    bool guarded() const { return !canary_; }
    const char* stackBottom() const { return stackBottom_; }

    static size_t pageSize();

  private:
    explicit Coroutine(const char* owner) : owner_(owner) {}
    static void entry();

    Body body_ = nullptr;
    void* arg_ = nullptr;
    char* stackBottom_ = nullptr;
    size_t size_ = 0;
    char* region_ = nullptr; // of a stack it took itself
    size_t regionSize_ = 0;
    void* fakeStack_ = nullptr;     // AddressSanitizer's per-coroutine state
    char* deepestSwitch_ = nullptr; // lowest stack address left suspended, for the sanitizer
    std::string owner_;
    // Where the coroutine's guard region is in the list the overflow handler
    // searches, so that tearing down thousands of modules finds each at once;
    // the main context has none.
    static constexpr uint32_t kNoGuard = UINT32_MAX;
    uint32_t guardSlot_ = kNoGuard;
    bool canary_ = false;
    // The saved context comes last: it is what a switch reads and writes, and
    // a module that holds its coroutine keeps what delivery touches just after.
    void* ctx_ = nullptr;

    static Coroutine main_;
    static Coroutine* current_; // the main context until the first switch
    // For the address sanitizer: the coroutine that switched to the running one.
    static Coroutine* previous_;
    static void noteStackOf(Coroutine* jumper, const void* bottom, size_t size);
    static void checkCanary(const Coroutine* leaving);
};
