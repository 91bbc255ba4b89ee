// Conversions between the platform's key texts and the bytes the push manager takes.

/** A base64url text (padding optional) as bytes; throws on characters outside the alphabet. */
export function base64UrlToBytes(text: string): Uint8Array<ArrayBuffer> {
  const padded = text + '='.repeat((4 - (text.length % 4)) % 4);
  const binary = atob(padded.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** The record the platform stores for a subscription. */
export interface SubscriptionRecord {
  endpoint: string;
  keys: { p256dh: string; auth: string };
  ua: string;
}

export function subscriptionRecord(sub: PushSubscription, userAgent: string): SubscriptionRecord {
  const json = sub.toJSON();
  return {
    endpoint: sub.endpoint,
    keys: { p256dh: json.keys?.p256dh ?? '', auth: json.keys?.auth ?? '' },
    ua: userAgent,
  };
}
