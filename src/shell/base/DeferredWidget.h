// A widget member of a window whose widgets are made when first needed, not with the window:
// any use of one makes them all (the owner's EnsureWidgets), so callers use it as a pointer.
#pragma once

template <class T, class Owner>
class TDeferredWidget
{
public:
    explicit TDeferredWidget(Owner *AOwner) : FOwner(AOwner) {}
    TDeferredWidget(const TDeferredWidget &) = delete;
    TDeferredWidget &operator=(const TDeferredWidget &) = delete;
    T *get() const
    {
        FOwner->EnsureWidgets();
        return FWidget;
    }
    T *operator->() const { return get(); }
    T &operator*() const { return *get(); }
    operator T *() const { return get(); }

private:
    friend Owner;
    TDeferredWidget &operator=(T *AWidget)
    {
        FWidget = AWidget;
        return *this;
    }
    Owner *FOwner;
    T *FWidget = nullptr;
};
