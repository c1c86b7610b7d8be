// An object for each thread, made at the thread's first use and destroyed when the thread
// ends. A thread_local object with a destructor would register that destructor at its
// first use under the dynamic loader's lock, which a library being loaded on another
// thread holds: a window system loading its drivers holds it for tens of milliseconds,
// and a thread working beside it waited that long. A key of the thread library needs no such lock.
#pragma once

#include <pthread.h>

#include <new>

namespace zantorel::base {

template <class T>
class PerThread {
public:
    PerThread() {
        if (pthread_key_create(&key_, [](void* object) { delete static_cast<T*>(object); }) != 0)
            throw std::bad_alloc();
    }
    PerThread(const PerThread&) = delete;
    PerThread& operator=(const PerThread&) = delete;
    // No destructor: the key stays for threads still running while the program ends.

    T& get() {
        if (void* object = pthread_getspecific(key_)) return *static_cast<T*>(object);
        auto* made = new T();
        if (pthread_setspecific(key_, made) != 0) {
            delete made;
            throw std::bad_alloc();
        }
        return *made;
    }

    // This thread's object, or null when the thread has not asked for it yet.
    T* find() const { return static_cast<T*>(pthread_getspecific(key_)); }

private:
    pthread_key_t key_{};
};

}  // namespace zantorel::base
