/// <reference types="vite/client" />

declare const __SITE_URL__: string;
declare const __CONTACT_EMAIL__: string;
