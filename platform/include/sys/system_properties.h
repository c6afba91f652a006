// SPDX-License-Identifier: Apache-2.0
// Host declaration of the system-property interface that Android's libc
// provides. On the device the platform's own header is used instead.
#ifndef FINDSHARP_PLATFORM_SYS_SYSTEM_PROPERTIES_H
#define FINDSHARP_PLATFORM_SYS_SYSTEM_PROPERTIES_H

#ifdef __cplusplus
extern "C" {
#endif

// Largest value, terminator included, that a property can hold.
#define PROP_VALUE_MAX 92

// Copies the value of property `name` (at most PROP_VALUE_MAX - 1 characters
// and a terminator) to `value` and returns its length; 0 and an empty value
// when the property is not set.
int __system_property_get(const char* name, char* value);

// Sets property `name` for this process. Returns 0, or -1 when the name is
// empty or the value has PROP_VALUE_MAX characters or more.
int __system_property_set(const char* name, const char* value);

#ifdef __cplusplus
}
#endif

#endif
