// An array that grows in fixed blocks: adding an element never moves the others, so that
// growing never holds two copies of them. Its iterators are random-access, for std::sort and the
// like; an array read from front to back can give back its blocks as it goes (release_before).
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

namespace fdc {

template <class T>
class BlockArray {
  static_assert(std::is_trivially_copyable_v<T>);
  // Blocks of 64 KiB for 32-byte elements: small enough that the blocks given back by
  // release_before are taken again by the next blocks made.
  static constexpr int kShift = 11;  // 2048 elements a block
  static constexpr std::size_t kBlock = std::size_t{1} << kShift;
  static constexpr std::size_t kMask = kBlock - 1;

 public:
  template <class Value>
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::remove_const_t<Value>;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;

    Iterator() = default;
    Iterator(T* const* blocks, std::size_t index) : blocks_(blocks), index_(index) {}

    reference operator*() const { return blocks_[index_ >> kShift][index_ & kMask]; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator& operator--() {
      --index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++index_;
      return old;
    }
    Iterator operator--(int) {
      Iterator old = *this;
      --index_;
      return old;
    }
    Iterator& operator+=(difference_type n) {
      index_ += static_cast<std::size_t>(n);
      return *this;
    }
    Iterator& operator-=(difference_type n) {
      index_ -= static_cast<std::size_t>(n);
      return *this;
    }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }

   private:
    T* const* blocks_ = nullptr;
    std::size_t index_ = 0;
  };
  using iterator = Iterator<T>;
  using const_iterator = Iterator<const T>;

  void push_back(const T& value) {
    if ((size_ & kMask) == 0 && size_ >> kShift == blocks_.size()) {
      if (spare_.empty()) {
        // Not value-initialised: every element is written before it is read.
        owned_.push_back(std::unique_ptr<T[]>(new T[kBlock]));
      } else {
        owned_.push_back(std::move(spare_.back()));
        spare_.pop_back();
      }
      blocks_.push_back(owned_.back().get());
    }
    blocks_[size_ >> kShift][size_ & kMask] = value;
    ++size_;
  }

  // Keeps the first count elements (count at most size()) and gives back the blocks past them.
  void shrink(std::size_t count) {
    size_ = count;
    const std::size_t used = (count + kMask) >> kShift;
    owned_.resize(used);
    blocks_.resize(used);
    released_ = std::min(released_, used);
  }

  // Gives back the blocks that hold only elements before index, which are not read again; to
  // another array, when given, whose next blocks they become (whichever thread made them).
  void release_before(std::size_t index, BlockArray* to = nullptr) {
    for (std::size_t k = released_; k < (index >> kShift); ++k) {
      if (to != nullptr) {
        to->spare_.push_back(std::move(owned_[k]));
      } else {
        owned_[k].reset();
      }
    }
    released_ = std::max(released_, index >> kShift);
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return blocks_[i >> kShift][i & kMask]; }
  const T& operator[](std::size_t i) const { return blocks_[i >> kShift][i & kMask]; }
  iterator begin() { return iterator(blocks_.data(), 0); }
  iterator end() { return iterator(blocks_.data(), size_); }
  const_iterator begin() const { return const_iterator(blocks_.data(), 0); }
  const_iterator end() const { return const_iterator(blocks_.data(), size_); }

 private:
  std::vector<std::unique_ptr<T[]>> owned_;
  std::vector<std::unique_ptr<T[]>> spare_;  // blocks given by another array, for the next ones
  std::vector<T*> blocks_;
  std::size_t size_ = 0;
  std::size_t released_ = 0;  // the blocks before this one are given back
};

}  // namespace fdc
