#pragma once

// The shared tag model in one include: records, the abstract field, iterator,
// tag and property getter, the byte reader and streams, and the helpers.
#include "tags/AbstractPropertyGetter.h"
#include "tags/AbstractTagClass.h"
#include "tags/AbstractTagField.h"
#include "tags/AbstractTagIterator.h"
#include "tags/AudioFileHelper.h"
#include "tags/ByteReader.h"
#include "tags/ClassHelper.h"
#include "tags/Stream.h"
#include "tags/TagRecords.h"
#include "tags/TextCodec.h"
