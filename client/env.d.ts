/// <reference types="vite/client" />

declare const __QUILLMERE_LIVE_ORIGIN__: string;
declare const __QUILLMERE_AUTH_SALT__: string;
declare const __QUILLMERE_ASSET_SCHEME__: string;
declare const __QUILLMERE_ASSET_HOST__: string;
declare const __QUILLMERE_FAKE_CARRIER__: boolean;

declare module '*.vue' {
  import type { DefineComponent } from 'vue';
  const component: DefineComponent<object, object, unknown>;
  export default component;
}
declare const __QUILLMERE_GOOGLE_AUTH_ENDPOINT__: string;
declare const __QUILLMERE_GOOGLE_CLIENT_ID__: string;
