// The intrusive doubly linked list of the graphics objects: programs, shader sets,
// their parameters and textures carry their own link (a base class), so a registry
// holds them without allocating, and walks them in the order they were appended.
// An element stands in at most one list at a time.
#pragma once

template <class T>
struct Link {
    Link* prev = nullptr;
    Link* next = nullptr;

    virtual ~Link() = default;

    // True while the link stands in a list.
    bool IsLinked() const { return prev != nullptr && next != nullptr; }

    // Takes the link out of its list (only when it stands in one); clears both
    // neighbours in every case.
    void Unlink() {
        if (prev && next) {
            next->prev = prev;
            prev->next = next;
        }
        prev = nullptr;
        next = nullptr;
    }

    // The element this link belongs to; the sentinel of a list has none.
    T* Element() { return static_cast<T*>(this); }
};

template <class T>
class LinkedList {
public:
    LinkedList() { sentinel_.prev = sentinel_.next = &sentinel_; }
    virtual ~LinkedList() = default;
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;

    bool IsEmpty() const { return sentinel_.next == &sentinel_; }

    // Appends at the end, so a walk follows the order of appending.
    void Append(Link<T>* link) {
        link->prev = sentinel_.prev;
        link->next = &sentinel_;
        sentinel_.prev->next = link;
        sentinel_.prev = link;
    }

    // The first element, or null for an empty list.
    T* First() const { return ElementOf(sentinel_.next); }
    // The element after the given one, or null at the end.
    T* Next(const T* element) const { return ElementOf(static_cast<const Link<T>*>(element)->next); }

    // Calls visit(element) for each element in order; the next link is read before
    // each call, so visit may unlink (and destroy) the element it is given.
    template <class Visit>
    void ForEach(Visit visit) const {
        for (Link<T>* link = sentinel_.next; link && link != &sentinel_;) {
            Link<T>* next = link->next;
            visit(static_cast<T*>(link));
            link = next;
        }
    }

    // The first element for which match(element) is true, or null.
    template <class Match>
    T* FindFirst(Match match) const {
        for (Link<T>* link = sentinel_.next; link && link != &sentinel_; link = link->next) {
            if (match(static_cast<T*>(link))) return static_cast<T*>(link);
        }
        return nullptr;
    }

private:
    T* ElementOf(Link<T>* link) const {
        return link == &sentinel_ || link == nullptr ? nullptr : static_cast<T*>(link);
    }
    T* ElementOf(const Link<T>* link) const { return ElementOf(const_cast<Link<T>*>(link)); }

    mutable Link<T> sentinel_;
};
